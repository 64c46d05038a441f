/*
 * Pins down when and in what order the event manager delivers. A dispatch on the main thread runs
 * the listeners before it returns, while one from a worker thread waits in a queue until the next
 * frame drains it. In both cases the script relay comes after the event's listeners. The recording
 * listeners and the relay append to one shared trace, so a single vector comparison checks content
 * and order together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/ManagerName.h"

namespace {

class Events : public AppFixture {
protected:
    Events() {
        AppFacade::Instance().AddManager<EventManager>(ManagerName::Event);
        events = AppFacade::eventManager();
        // The member initialisers have run by now, so trace already exists. The lambda copies the
        // shared_ptr instead of capturing this, which keeps the vector alive for as long as the
        // relay is held.
        events->SetScriptRelay([trace = trace](const std::variant<int, std::string>& id, const std::any&) {
            trace->push_back("relay " + (id.index() == 0 ? std::to_string(std::get<0>(id)) : std::get<1>(id)));
        });
    }
    EventCallback Recorder(std::string label) {
        return EventCallback([trace = trace, label](const std::any& p) {
            // any_cast wants the exact type: a payload that is not a float throws
            // std::bad_any_cast. An empty payload is written as a dash.
            std::string v = p.has_value() ? std::to_string(std::any_cast<float>(p)) : "-";
            trace->push_back(label + " " + v);
        });
    }
    EventManager* events = nullptr;
    std::shared_ptr<std::vector<std::string>> trace = std::make_shared<std::vector<std::string>>();
};

TEST_F(Events, WorkerEventsArriveInOrderNextFrameEachFollowedByItsRelay) {
    events->RegisterEvent(std::string("UNZIP_PROGRESS"), Recorder("host"));
    std::thread worker([this] {
        // The float divisor matters, since a double payload would fail Recorder's any_cast.
        for (int i = 1; i <= 10; ++i) events->DispatchEvent(std::string("UNZIP_PROGRESS"), std::any(i / 10.0f));
    });
    // Joining first makes the queue complete and lets the trace be read without a race.
    worker.join();
    EXPECT_TRUE(trace->empty());  // nothing delivered on the worker
    EXPECT_EQ(events->QueuedCount(), 10u);
    RunFrames(1);
    ASSERT_EQ(trace->size(), 20u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ((*trace)[2 * i], "host " + std::to_string((i + 1) / 10.0f));
        EXPECT_EQ((*trace)[2 * i + 1], "relay UNZIP_PROGRESS");
    }
}

TEST_F(Events, ChainsKeepDuplicatesRemoveTheLastAndClearOnlyDropsIntegerChains) {
    EventCallback cb = Recorder("a");
    events->RegisterEvent(std::string("s"), cb);
    events->RegisterEvent(std::string("s"), cb);
    events->RegisterEvent(7, cb);
    events->DispatchEvent(std::string("s"));
    EXPECT_EQ(*trace, (std::vector<std::string>{"a -", "a -", "relay s"}));  // main thread: at once

    events->UnregisterEvent(std::string("s"), cb);
    EXPECT_EQ(events->ListenerCount(std::string("s")), 1u);
    events->Clear();
    EXPECT_EQ(events->ListenerCount(7), 0u);
    trace->clear();
    // No integer listener is left, yet the relay still runs.
    events->DispatchEvent(7);
    events->DispatchEvent(std::string("s"));
    EXPECT_EQ(*trace, (std::vector<std::string>{"relay 7", "a -", "relay s"}));
    events->UnregisterEvent(std::string("s"), cb);
    // An unknown name is ignored and must not throw.
    events->UnregisterEvent(std::string("missing"), cb);
    EXPECT_EQ(events->ListenerCount(std::string("s")), 0u);
}

TEST_F(Events, ThrowingListenerEndsTheFramesDrainingAndTheRestComeNextFrame) {
    auto calls = std::make_shared<int>(0);
    events->RegisterEvent(std::string("e"), EventCallback([calls](const std::any&) {
        if (++*calls == 2) throw std::runtime_error("listener failed");
    }));
    events->RegisterEvent(std::string("e"), Recorder("second"));
    std::thread worker([this] {
        for (int i = 0; i < 3; ++i) events->DispatchEvent(std::string("e"));
    });
    worker.join();
    RunFrames(1);
    EXPECT_EQ(*calls, 2);
    // The failing event's later listener and relay were skipped; the third waits.
    EXPECT_EQ(*trace, (std::vector<std::string>{"second -", "relay e"}));
    EXPECT_EQ(events->QueuedCount(), 1u);
    RunFrames(1);
    // Three calls and not four, because the event that failed is not delivered again.
    EXPECT_EQ(*calls, 3);
    EXPECT_EQ(events->QueuedCount(), 0u);
}

TEST_F(Events, MainThreadListenerExceptionReachesTheDispatcher) {
    events->RegisterEvent(1, EventCallback([](const std::any&) { throw std::runtime_error("boom"); }));
    EXPECT_THROW(events->DispatchEvent(1), std::runtime_error);
    // The throw comes before the relay's turn, so nothing is recorded.
    EXPECT_TRUE(trace->empty());
}

}  // namespace
