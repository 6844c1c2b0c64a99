// SPDX-License-Identifier: MIT
// tavix-grep's worker threads: one queue of jobs in the walk's order, taken from the front by the
// workers and written from the front as they finish, so that output order never depends on which
// thread was quicker.
#include "grep_pool.hpp"

#include <cstdio>
#include <exception>
#include <new>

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
    return threads > max_threads ? max_threads : static_cast<unsigned>(threads);
}

search_pool::search_pool(const options& opt, const tavix::regex& re, bool whole_buffer, bool show_names,
                         unsigned threads)
    : m_window(16 * static_cast<std::size_t>(threads))
{
    for (unsigned i = 0; i < threads; ++i) {
        m_commands.push_back(std::make_unique<grep_command>(opt, re, whole_buffer));
        m_commands.back()->set_show_names(show_names);
    }
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this, i] { work(*m_commands[i]); });
}

search_pool::~search_pool()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closing = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

std::size_t search_pool::add(job&& j)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_jobs.size() < m_window; });
    m_jobs.push_back(std::move(j));
    const std::size_t seq = m_first + m_jobs.size() - 1;
    write_finished();
    hold.unlock();
    m_changed.notify_all();
    return seq;
}

void search_pool::search_path(const std::string& path, bool named)
{
    add(job{path, named, false, captured_output()});
}

void search_pool::report(const std::string& text)
{
    job message{std::string(), false, true, captured_output()};
    message.out.append(true, text.data(), text.data() + text.size());
    add(std::move(message));
}

void search_pool::finish(grep_command& cmd)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closing = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    write_finished();
    for (const std::unique_ptr<grep_command>& c : m_commands)
        cmd.absorb(c->any_selected(), c->any_error());
}

void search_pool::write_out(const captured_output& out)
{
    for (const captured_output::piece& p : out.pieces) {
        if (p.to_stderr)
            std::fwrite(p.text.data(), 1, p.text.size(), stderr);
        else
            write_stdout(p.text.data(), p.text.data() + p.text.size());
    }
}

void search_pool::write_finished()
{
    while (!m_jobs.empty() && m_jobs.front().done) {
        write_out(m_jobs.front().out);
        m_jobs.pop_front();
        ++m_first;
    }
}

void search_pool::take_turn(std::size_t seq)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this, seq] { return m_first == seq; });
    captured_output& out = m_jobs.front().out;
    write_out(out);
    out.pieces.clear();
    out.bytes = 0;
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
            if (m_next_take < m_first + m_jobs.size())
                break;
            if (m_closing)
                return;
            m_changed.wait(hold);
        }
        const std::size_t seq = m_next_take++;
        job& j = m_jobs[seq - m_first];
        hold.unlock();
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
        write_finished();
        hold.unlock();
        m_changed.notify_all();
    }
}

} // namespace tavix_grep
