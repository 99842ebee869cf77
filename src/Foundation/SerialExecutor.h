#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace quorvel {

// Runs submitted operations one at a time, in submission order, on a thread
// of its own, so that state owned by one object is never touched by two
// threads at once. Callers wait on the returned future (never from the UI
// thread). Destruction finishes the queued work, then joins.
class SerialExecutor {
public:
    SerialExecutor() : worker_([this] { run(); }) {}
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    ~SerialExecutor() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

    template <class F>
    auto submit(F&& operation) -> std::future<std::invoke_result_t<std::decay_t<F>&>> {
        using Result = std::invoke_result_t<std::decay_t<F>&>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(operation));
        std::future<Result> future = task->get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back([task] { (*task)(); });
        }
        wake_.notify_one();
        return future;
    }

    // True on the executor's own thread: an operation must not wait on the
    // executor it runs on.
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

private:
    void run() {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread worker_;  // last: started after the members it uses
};

}  // namespace quorvel
