// The channel that hands work between threads: items come out once each and in order, a full
// channel holds its putter until there is room, and closing lets every waiting side go.
#include "threads/channel.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace kelvaro;
using namespace std::chrono_literals;

namespace {

// Whether `f` is still waiting after a moment (it has not returned).
template <typename T>
bool stillWaiting(std::future<T>& f)
{
    return f.wait_for(100ms) == std::future_status::timeout;
}

template <typename T>
bool returnsSoon(std::future<T>& f)
{
    return f.wait_for(5s) == std::future_status::ready;
}

} // namespace

class ChannelTest : public QObject {
    Q_OBJECT

private slots:
    void everyItemOnceInOrder()
    {
        // Two putters through a channel of two places: each one's items arrive in its order,
        // none lost, none twice.
        Channel<int> channel(2);
        constexpr int kEach = 20000;
        auto putter = [&](int base) {
            for (int i = 0; i < kEach; ++i)
                QVERIFY(channel.put(base + i));
        };
        std::thread a(putter, 0);
        std::thread b(putter, 1000000);
        std::vector<int> fromA, fromB;
        for (int n = 0; n < 2 * kEach; ++n) {
            const std::optional<int> item = channel.take();
            QVERIFY(item);
            (*item < 1000000 ? fromA : fromB).push_back(*item);
        }
        a.join();
        b.join();
        QCOMPARE(int(fromA.size()), kEach);
        QCOMPARE(int(fromB.size()), kEach);
        for (int i = 0; i < kEach; ++i) {
            QCOMPARE(fromA[size_t(i)], i);
            QCOMPARE(fromB[size_t(i)], 1000000 + i);
        }
        QVERIFY(!channel.tryTake());
    }

    void aFullChannelHoldsItsPutter()
    {
        Channel<int> channel(2);
        QVERIFY(channel.put(1));
        QVERIFY(channel.put(2));
        std::future<bool> third = std::async(std::launch::async, [&] { return channel.put(3); });
        QVERIFY(stillWaiting(third));
        QCOMPARE(channel.take(), std::optional<int>(1));
        QVERIFY(returnsSoon(third));
        QVERIFY(third.get());
        QCOMPARE(channel.take(), std::optional<int>(2));
        QCOMPARE(channel.take(), std::optional<int>(3));
    }

    void clearingMakesRoom()
    {
        Channel<int> channel(1);
        QVERIFY(channel.put(1));
        std::future<bool> second = std::async(std::launch::async, [&] { return channel.put(2); });
        QVERIFY(stillWaiting(second));
        channel.clear();
        QVERIFY(returnsSoon(second));
        QVERIFY(second.get());
        QCOMPARE(channel.tryTake(), std::optional<int>(2));
    }

    void closingLetsBothSidesGo()
    {
        // A putter waiting for room gets false; a taker waiting for an item gets nothing; what
        // was put before the close is still taken.
        Channel<int> full(1);
        QVERIFY(full.put(7));
        std::future<bool> putter = std::async(std::launch::async, [&] { return full.put(8); });
        QVERIFY(stillWaiting(putter));
        full.close();
        QVERIFY(returnsSoon(putter));
        QVERIFY(!putter.get());
        QVERIFY(!full.put(9));
        QCOMPARE(full.take(), std::optional<int>(7));
        QCOMPARE(full.take(), std::optional<int>());

        Channel<int> empty(1);
        std::future<std::optional<int>> taker = std::async(std::launch::async, [&] { return empty.take(); });
        QVERIFY(stillWaiting(taker));
        empty.close();
        QVERIFY(returnsSoon(taker));
        QVERIFY(!taker.get());
    }

    void theNewestOnlyWhenWanted()
    {
        Channel<int> channel(4);
        for (int i : {1, 2, 3})
            QVERIFY(channel.put(i));
        QCOMPARE(channel.tryTakeNewest([](int i) { return i > 3; }), std::optional<int>());
        QCOMPARE(channel.tryTakeNewest([](int i) { return i > 2; }), std::optional<int>(3));
        QCOMPARE(channel.tryTake(), std::optional<int>(1));
        QCOMPARE(channel.tryTake(), std::optional<int>(2));
        QCOMPARE(channel.tryTakeNewest([](int) { return true; }), std::optional<int>());
    }

    void movesWhatCannotBeCopied()
    {
        Channel<std::unique_ptr<int>> channel(1);
        QVERIFY(channel.put(std::make_unique<int>(5)));
        std::optional<std::unique_ptr<int>> item = channel.take();
        QVERIFY(item && *item);
        QCOMPARE(**item, 5);
    }
};

QTEST_GUILESS_MAIN(ChannelTest)
#include "tst_channel.moc"
