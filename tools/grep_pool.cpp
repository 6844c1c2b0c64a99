// SPDX-License-Identifier: MIT
// tavix-grep's worker threads: one queue of jobs in the walk's order, taken from the front by the
// workers and written from the front as they finish, so that output order never depends on which
// thread was quicker.
#include "grep_pool.hpp"

#include <cstdio>
#include <exception>
#include <new>

#include <sys/stat.h> // stat
#include <unistd.h>   // isatty

namespace tavix_grep {

unsigned pool_threads(const options& opt)
{
    unsigned long long threads = opt.threads;
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    if (threads <= 1 || opt.quiet || opt.after_context != 0 || opt.before_context != 0 || opt.context_given)
        return 1;
    if (opt.operands.empty() && !opt.recursive)
        return 1;
    for (const std::string& arg : opt.operands)
        if (arg == "-")
            return 1;
    // One file is searched by one thread anyway; starting the others costs more than it gives.
    if (opt.operands.size() == 1 && opt.operands[0].find_first_of("*?") == std::string::npos) {
        struct stat st;
        if (::stat(opt.operands[0].c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !opt.recursive)
            return 1;
    }
    return threads > max_threads ? max_threads : static_cast<unsigned>(threads);
}

search_pool::search_pool(const options& opt, const tavix::regex& re, const search_plan& plan, bool show_names,
                         unsigned threads)
    : m_window(256 * static_cast<std::size_t>(threads)), m_flush_each(opt.line_buffered || ::isatty(1))
{
    for (unsigned i = 0; i < threads; ++i)
        m_commands.push_back(std::make_unique<grep_command>(opt, re, plan));
    start_workers(show_names);
}

search_pool::search_pool(const options& opt, const tavix::u8regex& re, const search_plan& plan, bool show_names,
                         unsigned threads)
    : m_window(256 * static_cast<std::size_t>(threads)), m_flush_each(opt.line_buffered || ::isatty(1))
{
    for (unsigned i = 0; i < threads; ++i)
        m_commands.push_back(std::make_unique<grep_command>(opt, re, plan));
    start_workers(show_names);
}

void search_pool::start_workers(bool show_names)
{
    for (const std::unique_ptr<grep_command>& command : m_commands)
        command->set_show_names(show_names);
    for (std::size_t i = 0; i < m_commands.size(); ++i)
        m_threads.emplace_back([this, i] { work(*m_commands[i]); });
}

search_pool::~search_pool()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closing = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

void search_pool::add_batch()
{
    if (m_batch.empty())
        return;
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_waiting_for_writes;
    m_written.wait(hold, [this] { return m_jobs.size() < m_window; });
    --m_waiting_for_writes;
    std::size_t for_workers = 0;
    for (job& j : m_batch) {
        for_workers += j.done ? 0 : 1;
        if (j.done)
            m_held += j.out.bytes;
        m_jobs.push_back(std::move(j));
    }
    m_batch.clear();
    const std::size_t first = m_first;
    write_finished();
    const bool written = m_first != first && m_waiting_for_writes != 0;
    const bool wake = for_workers != 0 && m_idle_workers != 0;
    hold.unlock();
    // One idle worker is woken; it wakes the next if it leaves jobs behind (see work), so that
    // the walk does not pay for a wake-up per file and workers the walk cannot keep busy sleep on.
    if (wake)
        m_work.notify_one();
    if (written)
        m_written.notify_all();
}

void search_pool::search_path(const std::string& path, bool named)
{
    m_batch.push_back(job{path, named, false, captured_output()});
    if (m_batch.size() >= batch_size)
        add_batch();
}

void search_pool::report(const std::string& text)
{
    job message{std::string(), false, true, captured_output()};
    message.out.append(true, text.data(), text.data() + text.size());
    m_batch.push_back(std::move(message));
    add_batch();
}

void search_pool::finish(grep_command& cmd)
{
    add_batch();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closing = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    write_finished();
    flush_pending();
    for (const std::unique_ptr<grep_command>& c : m_commands)
        cmd.absorb(c->any_selected(), c->any_error());
}

void search_pool::write_out(const captured_output& out)
{
    for (const captured_output::piece& p : out.pieces) {
        if (p.to_stderr) {
            flush_pending();
            std::fwrite(p.text.data(), 1, p.text.size(), stderr);
        } else {
            m_pending += p.text;
            if (m_pending.size() >= 1 << 16)
                flush_pending();
        }
    }
}

void search_pool::flush_pending()
{
    write_stdout(m_pending.data(), m_pending.data() + m_pending.size());
    m_pending.clear();
}

void search_pool::write_finished()
{
    while (!m_jobs.empty() && m_jobs.front().done) {
        m_held -= m_jobs.front().out.bytes;
        write_out(m_jobs.front().out);
        m_jobs.pop_front();
        ++m_first;
        if (m_flush_each)
            flush_pending();
    }
}

void search_pool::take_turn(std::size_t seq)
{
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_waiting_for_writes;
    m_written.wait(hold, [this, seq] { return m_first == seq; });
    --m_waiting_for_writes;
    captured_output& out = m_jobs.front().out;
    write_out(out);
    flush_pending();
    out.pieces.clear();
    out.bytes = 0; // not counted in m_held: the job is not finished
    out.direct = true;
}

void search_pool::work(grep_command& cmd)
{
    for (;;) {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            // Reports were finished when added; they may even be written already.
            if (m_next_take < m_first)
                m_next_take = m_first;
            while (m_next_take < m_first + m_jobs.size() && m_jobs[m_next_take - m_first].done)
                ++m_next_take;
            const bool have_job = m_next_take < m_first + m_jobs.size();
            if (have_job && (m_held <= held_limit || m_next_take == m_first))
                break;
            if (!have_job && m_closing)
                return;
            if (have_job) {
                // Too much held: wait for writes (the oldest file is being searched already).
                ++m_waiting_for_writes;
                m_written.wait(hold);
                --m_waiting_for_writes;
            } else {
                ++m_idle_workers;
                m_work.wait(hold);
                --m_idle_workers;
            }
        }
        const std::size_t seq = m_next_take++;
        job& j = m_jobs[seq - m_first];
        const bool more = m_next_take < m_first + m_jobs.size() && m_idle_workers != 0;
        hold.unlock();
        if (more)
            m_work.notify_one();
        j.out.go_direct = [this, seq] { take_turn(seq); };
        cmd.capture_into(&j.out);
        try {
            cmd.search_path(j.path, j.named);
            cmd.finish();
        } catch (const std::bad_alloc&) {
            cmd.report_error(j.path, "out of memory");
        } catch (const std::exception& e) {
            cmd.report_error(j.path, e.what());
        }
        cmd.finish();
        cmd.capture_into(nullptr);
        hold.lock();
        j.done = true;
        m_held += j.out.bytes;
        const std::size_t first = m_first;
        write_finished();
        const bool written = m_first != first && m_waiting_for_writes != 0;
        hold.unlock();
        if (written)
            m_written.notify_all();
    }
}

} // namespace tavix_grep
