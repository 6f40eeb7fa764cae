#include "labelpipeline.h"

#include "rawfaces.h"

#include <QThread>

#include <algorithm>
#include <optional>

namespace kelvaro {

namespace {

// Pages asked for beyond the one being painted: enough for the second thread never to wait
// for the first, and for the first to take some of them over while it waits, few enough to
// hold next to nothing.
constexpr int kPagesAhead = 4;
// Room in each channel: more than is ever asked for ahead, and a page of an old generation.
constexpr std::size_t kChannelRoom = 2 * (kPagesAhead + 2);

bool sameGlyphs(const LabelItem& a, const LabelItem& b)
{
    if (a.glyphs.size() != b.glyphs.size())
        return false;
    for (qsizetype r = 0; r < a.glyphs.size(); ++r)
        if (a.glyphs[r].glyphIndexes() != b.glyphs[r].glyphIndexes() || a.glyphs[r].positions() != b.glyphs[r].positions())
            return false;
    return true;
}

} // namespace

LabelPipeline::LabelPipeline(const ThermalLabel& label, const RowValues& sender, const LabelState& state, int pageCount,
                             std::function<RowValues(int index)> row)
    : m_label(&label),
      m_sender(sender),
      m_state(state),
      m_pageCount(pageCount),
      m_row(std::move(row)),
      m_layouter(label, sender, state),
      m_recipientComponents(m_layouter.recipientComponents()),
      m_requests(kChannelRoom),
      m_laid(kChannelRoom)
{
}

LabelPipeline::~LabelPipeline()
{
    if (!m_thread)
        return;
    m_requests.clear();
    m_requests.close();
    m_laid.close();
    m_thread->wait();
}

void LabelPipeline::start()
{
    m_thread.reset(QThread::create([this] { work(); }));
    m_thread->start();
}

void LabelPipeline::request(int index)
{
    // The row is read here: the database connection belongs to this thread.
    RowValues row = m_row(index);
    m_rows[index] = row;
    m_requests.put({m_generation, index, std::move(row)});
}

LabelLayout LabelPipeline::page(int index)
{
    // A single label, or a page asked for out of turn: laid out here and now.
    if (m_pageCount < 2 || QThread::idealThreadCount() < 2) {
        return m_layouter.layout(m_row(index));
    }
    if (!m_thread)
        start();
    if (!m_rows.count(index)) {
        // Out of turn: what was asked for ahead is of no use any more; what is still on its way
        // is known by its generation and dropped as it comes.
        ++m_generation;
        m_requests.clear();
        m_rows.clear();
        m_own.clear();
        m_arrived.clear();
        m_next = index;
    }
    while (m_next < m_pageCount && m_next <= index + kPagesAhead)
        request(m_next++);

    const auto handOut = [&](auto& pages) {
        auto found = pages.find(index);
        auto page = std::move(found->second);
        pages.erase(found);
        return page;
    };
    for (;;) {
        if (m_own.count(index)) {
            LabelLayout page = handOut(m_own);
            m_rows.erase(m_rows.begin(), m_rows.upper_bound(index));
            return page;
        }
        if (m_arrived.count(index)) {
            Laid laid = handOut(m_arrived);
            const RowValues row = m_rows[index];
            m_rows.erase(m_rows.begin(), m_rows.upper_bound(index));
            return bind(std::move(laid), row);
        }
        std::optional<Laid> laid = m_laid.tryTake();
        if (!laid) {
            // Rather than wait for the second thread, this one lays out the last page the other
            // has not begun. The page it waits for is never taken over: the second thread has
            // it, or is about to.
            if (std::optional<Request> stolen =
                    m_requests.tryTakeNewest([&](const Request& r) { return r.index > index; })) {
                m_own[stolen->index] = m_layouter.layout(stolen->row);
                continue;
            }
            laid = m_laid.take();
            if (!laid) // closed: not while this pipeline lives
                return m_layouter.layout(m_row(index));
        }
        // The faces are numbered in the order the second thread met them, stale pages or not.
        m_faceInfo.insert(m_faceInfo.end(), laid->newFaces.begin(), laid->newFaces.end());
        if (laid->generation == m_generation && m_rows.count(laid->index))
            m_arrived[laid->index] = std::move(*laid);
    }
}

void LabelPipeline::work()
{
    // Everything this thread lays out, fonts included, is its own and stays here.
    LabelLayouter layouter(*m_label, m_sender, m_state);
    std::vector<QRawFont> faces;
    while (std::optional<Request> request = m_requests.take()) {
        Laid laid;
        laid.generation = request->generation;
        laid.index = request->index;
        try {
            laid.items = layouter.recipientItems(request->row);
            for (LabelItem& item : laid.items) {
                std::vector<int>& itemFaces = laid.faces.emplace_back();
                for (QGlyphRun& run : item.glyphs) {
                    const QRawFont font = run.rawFont();
                    auto known = std::find(faces.begin(), faces.end(), font);
                    if (known == faces.end()) {
                        known = faces.insert(faces.end(), font);
                        laid.newFaces.push_back(
                            {familyOf(font), font.styleName(), emPx(font), font.weight(), int(font.style())});
                    }
                    itemFaces.push_back(int(known - faces.begin()));
                    run.setRawFont(QRawFont());
                }
                item.font = QFont();
            }
        } catch (...) {
            // Laid out again on the printing thread; the faces met so far are still told.
            laid.items.clear();
            laid.faces.clear();
            laid.failed = true;
        }
        if (!m_laid.put(std::move(laid)))
            return;
    }
}

bool LabelPipeline::bindFaces(const LabelItem& mine, const std::vector<int>& faces)
{
    const std::vector<FaceInfo>& info = m_faceInfo;
    for (size_t r = 0; r < faces.size(); ++r) {
        const QRawFont font = mine.glyphs[qsizetype(r)].rawFont();
        const size_t face = size_t(faces[r]);
        if (face >= info.size())
            return false;
        const FaceInfo& there = info[face];
        if (familyOf(font) != there.family || font.styleName() != there.style || emPx(font) != there.pixelSize ||
            font.weight() != there.weight || int(font.style()) != there.italic)
            return false;
        if (m_faces.size() <= face)
            m_faces.resize(face + 1);
        if (m_faces[face].isValid() && !(m_faces[face] == font))
            return false;
        m_faces[face] = font;
    }
    return true;
}

LabelLayout LabelPipeline::bind(Laid laid, const RowValues& row)
{
    if (laid.failed)
        return m_layouter.layout(row);
    for (size_t k = 0; k < laid.items.size(); ++k) {
        LabelItem& item = laid.items[k];
        const std::vector<int>& faces = laid.faces[k];
        const bool known = std::all_of(faces.begin(), faces.end(), [&](int face) {
            return size_t(face) < m_faces.size() && m_faces[size_t(face)].isValid();
        });
        LabelItem mine;
        if (!known) {
            // A face not seen here yet: this item, laid out on this thread, shows it.
            mine = m_layouter.item(m_recipientComponents[k], row);
            if (!sameGlyphs(mine, item) || !bindFaces(mine, faces)) {
                item = std::move(mine);
                continue;
            }
        }
        for (qsizetype r = 0; r < item.glyphs.size(); ++r)
            item.glyphs[r].setRawFont(m_faces[size_t(faces[size_t(r)])]);
        item.font = m_layouter.font(m_recipientComponents[k]);
    }
    ++m_fromSecondThread;
    return m_layouter.withRecipient(std::move(laid.items));
}

} // namespace kelvaro
