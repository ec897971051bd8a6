// WM_IDE_NOTIFY: headless inline delivery, results, targets without handlers, and a marshalling dispatcher.
#include "platform/notify.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Clears every handler and the dispatcher before and after each test.
class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Handlers and the dispatcher outlive a test, while the handlers here capture locals of the
    // test body by reference; one left installed could run on variables that are gone.
    static void Clear()
    {
        SetNotifyDispatcher(nullptr);
        for (int t = 0; t < static_cast<int>(NotifyTarget::Count); ++t)
            SetNotifyHandler(static_cast<NotifyTarget>(t), {});
    }
};

// One delivery as the handler saw it. The thread id tells a call made inline on the sender's
// thread from one carried over to the UI thread.
struct Call {
    int code;
    std::intptr_t wparam, lparam;
    std::thread::id thread;
};

TEST_F(NotifyTest, HeadlessSendRunsInlineAndReturnsTheResult)
{
    std::vector<Call> calls;
    // The result depends on the code, so the two sends show that each gets its own answer back: 1
    // for code 14, 0 for code 6.
    SetNotifyHandler(NotifyTarget::MainFrame, [&](const Notification& n) -> std::intptr_t {
        calls.push_back({n.code, n.wparam, n.lparam, std::this_thread::get_id()});
        return n.code == 14 ? 1 : 0;
    });
    EXPECT_EQ(IdeSendNotify(NotifyTarget::MainFrame, 14, 0, 0), 1);
    EXPECT_EQ(IdeSendNotify(NotifyTarget::MainFrame, 6, 1, 1), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].code, 6);
    EXPECT_EQ(calls[1].wparam, 1);
    EXPECT_EQ(calls[1].lparam, 1);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
}

TEST_F(NotifyTest, HeadlessPostRunsInline)
{
    int seen = 0;
    SetNotifyHandler(NotifyTarget::MainFrame, [&](const Notification& n) -> std::intptr_t {
        // Code and lparam are packed into one number: code 5 with lparam left out gives 5000, and
        // code 9 with 0x123 (291) gives 9291.
        seen = n.code * 1000 + static_cast<int>(n.lparam);
        return 0;
    });
    IdePostNotify(NotifyTarget::MainFrame, 5);
    EXPECT_EQ(seen, 5000);
    IdePostNotify(NotifyTarget::MainFrame, 9, 0, 0x123);
    EXPECT_EQ(seen, 9000 + 0x123);
}

TEST_F(NotifyTest, HeadlessNothingIsLeftPendingToRemove)
{
    // Without a dispatcher the post is finished when it returns, so there is no queue to remove it
    // from.
    IdePostNotify(NotifyTarget::MainFrame, 1);
    EXPECT_FALSE(IdeRemovePendingNotify(NotifyTarget::MainFrame));
}

TEST_F(NotifyTest, TargetWithoutHandlerIsHarmless)
{
    EXPECT_EQ(IdeSendNotify(NotifyTarget::LogPane, -7, 0, 0), 0);
    IdePostNotify(NotifyTarget::BuildPane, -5);
    IdePostNotify(NotifyTarget::MainFrame, 2);
    // 99 and -1 lie outside the targets on either side. Sending to them answers 0, and setting a
    // handler for 99 hands back an empty one.
    EXPECT_EQ(IdeSendNotify(static_cast<NotifyTarget>(99), 1), 0);
    EXPECT_EQ(IdeSendNotify(static_cast<NotifyTarget>(-1), 1), 0);
    EXPECT_FALSE(SetNotifyHandler(static_cast<NotifyTarget>(99), [](const Notification&) {
        return std::intptr_t{1};
    }));
}

TEST_F(NotifyTest, HandlersArePerTarget)
{
    std::vector<std::string> log;
    auto handlerFor = [&](std::string name) {
        // The name is captured by copy because the parameter is gone by the time the handler runs;
        // the log is shared by reference so that the order across targets can be checked.
        return [&log, name](const Notification& n) -> std::intptr_t {
            log.push_back(name + ":" + std::to_string(n.code));
            return 1;
        };
    };
    SetNotifyHandler(NotifyTarget::BuildPane, handlerFor("build"));
    SetNotifyHandler(NotifyTarget::FindPane2, handlerFor("find2"));
    EXPECT_EQ(IdeSendNotify(NotifyTarget::BuildPane, -5), 1);
    EXPECT_EQ(IdeSendNotify(NotifyTarget::FindPane2, -4, 0, 3), 1);
    EXPECT_EQ(IdeSendNotify(NotifyTarget::FindPane1, -4), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"build:-5", "find2:-4"}));

    // Replacing returns the handler before; an empty handler removes it.
    NotifyHandler before = SetNotifyHandler(NotifyTarget::BuildPane, {});
    ASSERT_TRUE(before);
    // The handler handed back still works when called directly. It logs build:-6, which stays the
    // last entry because the send after it reaches no handler.
    EXPECT_EQ(before(Notification{-6, 0, 0, {}, {}}), 1);
    EXPECT_EQ(IdeSendNotify(NotifyTarget::BuildPane, -5), 0);
    EXPECT_EQ(log.back(), "build:-6");
}

TEST_F(NotifyTest, TextAndLocationReachTheHandler)
{
    std::string shown;
    SetNotifyHandler(NotifyTarget::BuildPane, [&](const Notification& n) -> std::intptr_t {
        // For code -8 lparam carries the line number, so 12 with main.asm gives "main.asm(12):
        // message"; for other codes only the text is used.
        if (n.code == -8)
            shown = n.file + "(" + std::to_string(n.lparam) + "): " + n.text;
        else
            shown = n.text;
        return 1;
    });
    EXPECT_EQ(IdeSendNotify(NotifyTarget::BuildPane, Notification{-8, 0, 12, "message", "main.asm"}), 1);
    EXPECT_EQ(shown, "main.asm(12): message");
    EXPECT_EQ(IdeSendNotifyText(NotifyTarget::BuildPane, -7, "a line"), 1);
    EXPECT_EQ(shown, "a line");
}

TEST_F(NotifyTest, HeadlessSendFromWorkerThreads)
{
    // Without a dispatcher the handler runs on the four sending threads, possibly at once, so a
    // plain int could lose additions. The expected total is 4 * 500 = 2000.
    std::atomic<int> total{0};
    SetNotifyHandler(NotifyTarget::LogPane, [&](const Notification& n) -> std::intptr_t {
        total += static_cast<int>(n.lparam);
        return 1;
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < 500; ++j)
                IdeSendNotify(NotifyTarget::LogPane, -7, 0, 1);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(total.load(), 2000);
}

// A dispatcher like the shell's: one UI thread with a queue; Send waits for the UI thread's answer.
class QueueDispatcher : public NotifyDispatcher {
public:
    QueueDispatcher() : m_ui([this] { Run(); }) {}
    // The flag is set under the mutex so that the UI thread cannot miss it between testing its
    // condition and going to sleep. Jobs still queued are run before the join returns.
    ~QueueDispatcher() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_ui.join();
    }

    std::intptr_t Send(NotifyTarget target, const Notification& n) override
    {
        // Waiting here would never end, since the UI thread would be waiting for a job that only
        // it can run.
        if (std::this_thread::get_id() == m_ui.get_id())
            return NotifyDeliver(target, n);  // a send on the UI thread runs at once
        std::mutex doneMutex;
        std::condition_variable doneCv;
        bool done = false;
        std::intptr_t result = 0;
        // The job refers to this call's locals and to the caller's notification. That holds only
        // because Send does not return before the job has set done.
        Enqueue([&] {
            std::intptr_t r = NotifyDeliver(target, n);
            std::lock_guard<std::mutex> lock(doneMutex);
            result = r;
            done = true;
            // Notifying with the lock held keeps the waiter from returning and destroying doneCv
            // while it is still being used.
            doneCv.notify_one();
        });
        std::unique_lock<std::mutex> lock(doneMutex);
        doneCv.wait(lock, [&] { return done; });
        return result;
    }

    void Post(NotifyTarget target, Notification n) override
    {
        // The notification is moved into the job, so nothing refers to the sender once Post has
        // returned.
        Enqueue([target, n = std::move(n)] { NotifyDeliver(target, n); });
    }

    // Runs everything queued so far (waits until the UI thread has reached it).
    void Drain() { Send(NotifyTarget::Count, Notification{}); }

    std::thread::id uiThread() const { return m_ui.get_id(); }

private:
    void Enqueue(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(job));
        }
        m_cv.notify_all();
    }
    void Run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cv.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                // Being awake with an empty queue means stop was asked for. Testing the queue
                // rather than the flag lets the remaining jobs run first.
                if (m_queue.empty())
                    return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // The job runs with the mutex released, so a handler can post again without blocking
            // on the queue.
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
    bool m_stop = false;
    // Declared last, so the mutex, the condition and the queue are constructed before the thread
    // starts to use them.
    std::thread m_ui;
};

TEST_F(NotifyTest, DispatcherRunsHandlersOnItsUiThread)
{
    QueueDispatcher ui;
    EXPECT_EQ(SetNotifyDispatcher(&ui), nullptr);
    EXPECT_EQ(GetNotifyDispatcher(), &ui);

    std::mutex m;
    std::vector<Call> calls;
    SetNotifyHandler(NotifyTarget::MainFrame, [&](const Notification& n) -> std::intptr_t {
        {
            std::lock_guard<std::mutex> lock(m);
            calls.push_back({n.code, n.wparam, n.lparam, std::this_thread::get_id()});
        }
        // The lock on m has been released by now; the nested send enters this same handler and
        // locks m again. Code 16 answers 0x378 (888), so the worker gets 988.
        if (n.code == 1)  // a handler that sends again on the UI thread must not wait for itself
            return IdeSendNotify(NotifyTarget::MainFrame, 16, 0, 0) + 100;
        return n.code == 16 ? 0x378 : 0;
    });

    // A worker sends (blocking) and posts (queued).
    std::intptr_t sent = 0;
    std::thread worker([&] {
        sent = IdeSendNotify(NotifyTarget::MainFrame, 1, 0, 0);
        IdePostNotify(NotifyTarget::MainFrame, 5, 0, 0);
    });
    worker.join();
    EXPECT_EQ(sent, 0x378 + 100);
    // The worker's send has been answered, but its post may still be queued. Jobs run in order, so
    // the empty send inside Drain returns after it.
    ui.Drain();

    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].code, 1);
    // The nested 16 is recorded while the handler for 1 is still running, so it comes before the
    // posted 5.
    EXPECT_EQ(calls[1].code, 16);
    EXPECT_EQ(calls[2].code, 5);
    for (const Call& c : calls)
        EXPECT_EQ(c.thread, ui.uiThread());

    EXPECT_EQ(SetNotifyDispatcher(nullptr), &ui);
}

// A posted text is the notification's own: the sender's buffer may be gone (reused) before the UI thread takes it.
TEST_F(NotifyTest, APostedTextOutlivesItsSender)
{
    QueueDispatcher ui;
    SetNotifyDispatcher(&ui);
    std::mutex m;
    std::vector<std::string> texts;
    SetNotifyHandler(NotifyTarget::LogPane, [&](const Notification& n) -> std::intptr_t {
        std::lock_guard<std::mutex> lock(m);
        texts.push_back(n.text);
        return 1;
    });
    // The UI thread is held until both posts are queued and the sender's buffer has been overwritten.
    std::mutex gate;
    // Taken before the first post, so the UI thread stops at the gate in the MainFrame handler and
    // cannot reach the texts queued behind it.
    std::unique_lock<std::mutex> hold(gate);
    SetNotifyHandler(NotifyTarget::MainFrame, [&](const Notification&) -> std::intptr_t {
        std::lock_guard<std::mutex> wait(gate);
        return 0;
    });
    IdePostNotify(NotifyTarget::MainFrame, Notification{});
    {
        std::string buffer = "first line";
        IdePostNotify(NotifyTarget::LogPane, Notification{-7, 0, 0, buffer, {}});
        buffer.assign("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
        IdePostNotify(NotifyTarget::LogPane, Notification{-7, 0, 0, buffer.substr(0, 4), {}});
    }
    // The gate must open before Drain, which waits for the UI thread and would otherwise never
    // return.
    hold.unlock();
    ui.Drain();
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(texts, (std::vector<std::string>{"first line", "XXXX"}));
    SetNotifyDispatcher(nullptr);
}

TEST_F(NotifyTest, PostToATargetWithoutHandlerThroughTheDispatcher)
{
    QueueDispatcher ui;
    SetNotifyDispatcher(&ui);
    IdePostNotify(NotifyTarget::DebugPane, 0, 0, 0);
    // This send waits behind the post, so its answer of 0 also shows that the UI thread got past a
    // target without a handler.
    EXPECT_EQ(IdeSendNotify(NotifyTarget::FindPane1, -4, 0, 1), 0);
    ui.Drain();
    SetNotifyDispatcher(nullptr);
}

}  // namespace
