#pragma once

#include "labellayout.h"
#include "printstate.h"
#include "templates/thermallabel.h"

#include <QRawFont>
#include <QString>

#include "threads/channel.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QThread;

namespace kelvaro {

// The labels of a batch, each laid out on a second thread a few pages ahead of the one being
// painted, so that on two cores the printing thread paints while the next labels are shaped.
// Where painting is the quicker part (our own PDF device), the printing thread, rather than
// wait for the page it needs, lays out the last page asked for that the second thread has not
// begun, and the two share the shaping.
//
// Rows are read, and pages asked for and painted, on the thread that made the pipeline (the
// database connection and the printer belong to it). The second thread has fonts of its own:
// Qt's raw fonts, and with them glyph runs, are usable only on the thread that made them. So its
// items come back with glyph indexes and places but without their faces; each face is looked up
// once on the printing thread by laying out the item that first used it there too and taking
// the face of the run that matches glyph for glyph (an item that does not match is used as laid
// out here). A page comes out exactly as LabelLayouter::layout() makes it.
class LabelPipeline {
public:
    LabelPipeline(const ThermalLabel& label, const RowValues& sender, const LabelState& state, int pageCount,
                  std::function<RowValues(int index)> row);
    ~LabelPipeline();
    LabelPipeline(const LabelPipeline&) = delete;
    LabelPipeline& operator=(const LabelPipeline&) = delete;

    // Page `index` (0 .. pageCount-1), laid out. Pages asked for in order come from the second
    // thread; any other order is served as well, only without the head start.
    LabelLayout page(int index);

    // How many pages so far were laid out on the second thread (for the tests): at least those
    // the printing thread waited for.
    int pagesFromSecondThread() const { return m_fromSecondThread; }

private:
    // A page asked for; the generation changes when pages are asked for out of turn, and what
    // was asked for before is of no use any more.
    struct Request {
        int generation = 0;
        int index = 0;
        RowValues row;
    };
    // What is known of a face on the second thread, to check the one found here.
    struct FaceInfo {
        QString family;
        QString style;
        qreal pixelSize = 0;
        int weight = 0;
        int italic = 0;
    };
    // The second thread's items for a row, with the face of each glyph run as a number, and
    // the faces it met for the first time (numbered on from the ones it sent before).
    struct Laid {
        int generation = 0;
        int index = 0;
        std::vector<LabelItem> items;           // of LabelLayouter::recipientComponents()
        std::vector<std::vector<int>> faces;    // per item, per glyph run
        std::vector<FaceInfo> newFaces;
        bool failed = false;
    };

    void start();
    void request(int index);
    void work();
    LabelLayout bind(Laid laid, const RowValues& row);
    bool bindFaces(const LabelItem& mine, const std::vector<int>& faces);

    const ThermalLabel* m_label;
    const RowValues m_sender;
    const LabelState m_state;
    const int m_pageCount;
    const std::function<RowValues(int)> m_row;

    // This thread's.
    LabelLayouter m_layouter;
    std::vector<size_t> m_recipientComponents;
    std::vector<QRawFont> m_faces;      // the second thread's faces, numbered as there
    std::vector<FaceInfo> m_faceInfo;   // what the second thread said of them
    std::map<int, RowValues> m_rows;    // asked for, not yet handed out
    std::map<int, LabelLayout> m_own;   // taken over from the second thread, laid out here
    std::map<int, Laid> m_arrived;      // laid out there, not yet asked for
    int m_next = 0;                     // the next page to ask for
    int m_generation = 0;
    int m_fromSecondThread = 0;
    std::unique_ptr<QThread> m_thread;

    // Between the two threads.
    Channel<Request> m_requests;
    Channel<Laid> m_laid;
};

} // namespace kelvaro
