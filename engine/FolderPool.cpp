/*
 * Workers share a stack of tasks and a count of running ones under one mutex, and leave when both
 * are empty. The first task must be added before Run, which otherwise returns at once.
 */
#include "engine/FolderPool.h"

#include <QThread>

#include <algorithm>
#include <thread>

FolderPool::FolderPool(int workers)
    : m_workers(std::max(workers, 1))
{
}

int FolderPool::DefaultWorkers()
{
    return std::clamp(QThread::idealThreadCount(), 1, MostWorkers);
}

void FolderPool::Add(Task task)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_tasks.push_back(std::move(task));
    }
    m_changed.notify_one();
}

void FolderPool::Stop()
{
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_tasks.clear();
}

void FolderPool::Run()
{
    // The caller is worker 0, so 4 workers start three threads.
    std::vector<std::thread> threads;
    threads.reserve(size_t(m_workers - 1));
    for (int worker = 1; worker < m_workers; ++worker)
        threads.emplace_back([this, worker] { Work(worker); });
    Work(0);
    for (std::thread& thread : threads)
        thread.join();
    // Every thread is joined by now, so m_error needs no lock.
    if (m_error)
        std::rethrow_exception(m_error);
}

void FolderPool::Work(int worker)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A worker waits while others run: what they run may add tasks.
        m_changed.wait(lock, [this] { return !m_tasks.empty() || m_running == 0; });
        if (m_tasks.empty())
            break;
        Task task = std::move(m_tasks.back());
        m_tasks.pop_back();
        // Raised under the lock that took the task: no other worker can leave while this one may
        // still add more.
        ++m_running;
        lock.unlock();
        try {
            task(worker);
        } catch (...) {
            const std::lock_guard errorLock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
            m_stopped = true;
            m_tasks.clear();
        }
        task = nullptr; // what it holds is let go outside the lock
        lock.lock();
        // Wakes the workers still waiting, which would otherwise sleep on and block the joins in
        // Run.
        if (--m_running == 0 && m_tasks.empty())
            m_changed.notify_all();
    }
}
