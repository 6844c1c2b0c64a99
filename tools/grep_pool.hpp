// SPDX-License-Identifier: MIT
// tavix-grep's worker threads: searches the files the walk finds on several threads at once,
// each thread with its own command, while what each file prints (and the walk's reports) comes
// out in the order the walk found them, as one thread would print it. Holds what a file prints
// until the files before it are written, up to a bound past which the file waits for its turn
// and then writes straight out.
#ifndef TAVIX_GREP_POOL_HPP
#define TAVIX_GREP_POOL_HPP

#include "grep_command.hpp"
#include "grep_options.hpp"

#include <tavix/regex.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavix_grep {

// Whether the files of `opt` are searched by a pool of threads: more than one thread asked for
// (-j, by default the number of processors), and nothing that needs one reader in order: not -q
// (which stops at the first selected line), context lines (whose "--" depends on the file
// before), standard input, or a single operand that names no directory to walk.
unsigned pool_threads(const options& opt);

// More threads than this are not started, whatever -j asks.
constexpr unsigned max_threads = 256;

class search_pool : public file_dispatch {
public:
    // Starts `threads` workers, each searching with a command made like grep_command(opt, re,
    // plan) and showing names as `show_names` says; `opt`, `re` and what `plan` points to must
    // outlive the pool.
    search_pool(const options& opt, const tavix::regex& re, const search_plan& plan, bool show_names, unsigned threads);
    search_pool(const options& opt, const tavix::u8regex& re, const search_plan& plan, bool show_names,
                unsigned threads);
    ~search_pool() override;
    search_pool(const search_pool&) = delete;
    search_pool& operator=(const search_pool&) = delete;

    void search_path(const std::string& path, bool named) override;
    void report(const std::string& text) override;

    // Waits for every file, writes what is left and hands what was found to `cmd`.
    void finish(grep_command& cmd);

private:
    struct job {
        std::string path;
        bool named;
        bool done;
        captured_output out;
    };

    void work(grep_command& cmd);
    // Writes the finished jobs at the front, in order; called with the lock held.
    void write_finished();
    void write_out(const captured_output& out);
    // Writes what m_pending holds; called with the lock held.
    void flush_pending();
    // Blocks the job `seq` until every job before it has been written, then writes what it holds.
    void take_turn(std::size_t seq);
    // Gives every command its name setting and starts one worker per command.
    void start_workers(bool show_names);
    // Hands the jobs of m_batch to the workers.
    void add_batch();

    static constexpr std::size_t batch_size = 32;
    // Bytes that finished files may hold while they wait for the files before them; past it no
    // worker starts a file but the oldest unwritten one.
    static constexpr std::size_t held_limit = 32u << 20;
    const std::size_t m_window; // jobs held at most between the oldest unwritten and the newest
    const bool m_flush_each;    // each file's output written when it is done (a terminal, --line-buffered)
    // Standard output of written jobs not yet handed to the system: many files print a line or two.
    std::string m_pending;
    std::mutex m_lock;
    std::condition_variable m_work;    // a job was added, or the pool closes
    std::condition_variable m_written; // jobs were written (m_first moved on)
    // Jobs not yet written, from sequence number m_first on; a deque keeps references to its
    // elements valid across push_back and pop_front, so a worker may hold one without the lock.
    std::deque<job> m_jobs;
    std::size_t m_first = 0;     // sequence number of m_jobs.front()
    std::size_t m_next_take = 0; // sequence number of the next job a worker takes
    bool m_closing = false;
    int m_waiting_for_writes = 0; // threads waiting on m_written
    int m_idle_workers = 0;       // workers waiting on m_work
    std::size_t m_held = 0;       // bytes held by finished jobs not yet written
    // Jobs found by the walk and not yet handed over: one lock and one wake-up for several files.
    std::vector<job> m_batch;
    std::vector<std::unique_ptr<grep_command>> m_commands;
    std::vector<std::thread> m_threads;
};

} // namespace tavix_grep

#endif
