#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

// Runs tasks on a number of threads, the caller's among them, until none is left. A task
// may add tasks; the last added runs first, so a tree walked this way goes deep before it
// goes wide and few of its folders are open at once. The first exception a task throws
// stops the pool and is thrown again by Run. With one worker every task runs on the
// caller's thread, in that same order.
class FolderPool
{
public:
    // worker: which of the pool's threads runs the task, from 0 to Workers() - 1, so that
    // a task can keep what it counts apart from the others without a lock.
    using Task = std::function<void(int worker)>;

    explicit FolderPool(int workers);

    FolderPool(const FolderPool&) = delete;
    FolderPool& operator=(const FolderPool&) = delete;

    int Workers() const { return m_workers; }

    void Add(Task task);
    // Returns when every task has run, or the pool was stopped and its running tasks ended.
    void Run();
    // The tasks not yet started are dropped, and later ones are not taken.
    void Stop();

    // One worker per core, at most MostWorkers: past that the file system's own locks, not
    // the processors, set the pace.
    static int DefaultWorkers();
    static constexpr int MostWorkers = 8;

private:
    void Work(int worker);

    const int m_workers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Task> m_tasks;
    int m_running = 0;
    bool m_stopped = false;
    std::exception_ptr m_error;
};

// What each worker of a pool keeps on its own, indexed by the worker's number. Each lies on
// a cache line of its own: workers counting side by side on one line would pass it from
// processor to processor at every file.
template <typename T>
class PerWorker
{
public:
    explicit PerWorker(int workers)
        : m_slots(size_t(workers))
    {
    }

    T& operator[](int worker) { return m_slots[size_t(worker)].value; }

    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const Slot& slot : m_slots)
            visit(slot.value);
    }

private:
    struct alignas(64) Slot {
        T value{};
    };
    std::vector<Slot> m_slots;
};
