// SPDX-License-Identifier: MIT
// tavix-grep's worker threads: search the files the operands name, and walk and search the trees
// given to -r, on several threads at once, each thread with its own command, while what each
// file prints (and each report) comes out in the order one thread would print it. Holds what a
// file prints until everything before it is written, up to a bound past which the file waits for
// its turn and then writes straight out.
#ifndef TAVIX_GREP_POOL_HPP
#define TAVIX_GREP_POOL_HPP

#include "grep_command.hpp"
#include "grep_options.hpp"

#include <tavix/regex.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h> // dev_t, ino_t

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
    // Directories of the tree are read by the workers, each once, as they come up.
    bool search_tree(const std::string& dir, const std::string& shown) override;

    // Waits for every file, writes what is left and hands what was found to `cmd`.
    void finish(grep_command& cmd);

private:
    // One thing to print in order: a file to search, a report, or a directory of a tree to read,
    // whose files and sub-directories follow it in the output once it is read. The output order
    // is the order of the tree of nodes, depth first; the root holds the operands.
    struct node {
        enum class kind { file, report, tree };
        explicit node(kind k) : what(k) {}
        kind what;
        std::string path;
        std::string shown; // a tree: the name its reports use
        bool named = false;
        bool done = false; // searched, reported, or (a tree) read
        node* parent = nullptr;
        // The node's place in the output: its index among its parent's children, for each
        // node from the root down. Workers take the pending node that comes first.
        std::vector<std::uint32_t> place;
        // A tree under -R: its device and inode once known, against links back up the walk.
        bool identified = false;
        dev_t device = 0;
        ino_t inode = 0;
        captured_output out;
        std::vector<node*>* searched_before = nullptr; // a file being searched: see take_turn
        std::vector<std::unique_ptr<node>> children; // a tree, once read; the root's as operands are
        std::size_t next_untaken = 0; // children before it are taken by workers (or need none)
        bool queued = false;          // in the queue, for its untaken children
    };
    // The queue's order: by the place of the next untaken child.
    struct comes_later {
        bool operator()(const node* a, const node* b) const;
    };
    // A tree whose output is being written: its own reports first, then children from `next` on.
    struct cursor_frame {
        node* dir;
        std::size_t next;
        bool own_written;
    };

    void work(grep_command& cmd);
    // Searches `n` with `cmd`, or reads it into `found`, without the lock; `searched` holds the
    // files the worker searched before it and has not yet marked done.
    void search(grep_command& cmd, node& n, std::vector<std::unique_ptr<node>>& found, std::vector<node*>& searched);
    // Marks the files of `searched` done and empties it; called with the lock held.
    void mark_done(std::vector<node*>& searched);
    // Reads the directory of the tree `n` into `found` (not yet in n.children: the lock is not held).
    void read_tree(grep_command& cmd, node& n, std::vector<std::unique_ptr<node>>& found);
    // Takes `n`, done, with the children found for it, into the order; called with the lock held.
    // Returns the number of children left to search.
    std::size_t complete(node& n, std::vector<std::unique_ptr<node>>& found);
    // Queues the tree `dir` if it has children no worker took yet; called with the lock held.
    void queue_rest(node& dir);
    // Moves the output of every finished node the cursor reaches, in order, to m_to_write and
    // frees the node; called with the lock held. Returns whether the cursor moved.
    bool write_ready();
    // Whether `n` is the next node to write; called with the lock held.
    bool at_cursor(const node* n) const;
    void write_out(const captured_output& out);
    // Lets the lock `hold` go and writes the outputs the cursor passed, then `last` (if not
    // null) and what m_pending holds; called with `hold` held.
    void hand_over(std::unique_lock<std::mutex>& hold, const captured_output* last);
    // Writes what m_pending holds; called with m_write_lock held.
    void flush_pending();
    // Blocks the search of `n` until every node before it has been written, then writes what it
    // holds; marks the files of `searched` (searched before it by the same worker) done first.
    void take_turn(node* n, std::vector<node*>& searched);
    // Gives every command its name setting and starts one worker per command.
    void start_workers(bool show_names);
    // Hands the operands of m_batch to the workers.
    void add_batch();
    // Wakes the workers and writers a change concerns; called without the lock.
    void wake(bool added, bool moved);

    static constexpr std::size_t batch_size = 32;
    // Bytes that finished files may hold while they wait for the files before them; past it no
    // worker starts a file but the next one to write (directories are still read).
    static constexpr std::size_t held_limit = 32u << 20;
    const std::size_t m_window; // operands queued at most before the one naming them waits
    const bool m_flush_each;    // each file's output written when it is done (a terminal, --line-buffered)
    const options& m_opt;
    // Standard output of written nodes not yet handed to the system: many files print a line or
    // two. Guarded by m_write_lock, which writers take before they let m_lock go.
    std::string m_pending;
    std::mutex m_write_lock;
    std::mutex m_lock;
    // Outputs the cursor passed, in order, not yet taken by a writer.
    std::vector<captured_output> m_to_write;
    std::condition_variable m_work;    // a node was queued, or the pool closes
    std::condition_variable m_written; // the cursor moved, or the queue shrank
    node m_root{node::kind::tree};
    std::vector<cursor_frame> m_cursor; // from the root down to the tree being written
    // Trees with children no worker took yet, the one whose next such child comes first on top.
    std::priority_queue<node*, std::vector<node*>, comes_later> m_queue;
    std::size_t m_untaken = 0; // children no worker took yet, over all trees
    bool m_closing = false;
    int m_reading = 0;            // trees being read, which may queue more nodes
    int m_waiting_for_writes = 0; // threads waiting on m_written
    int m_idle_workers = 0;       // workers waiting on m_work
    std::size_t m_held = 0;       // bytes held by finished nodes not yet written
    // Operands named and not yet handed over: one lock and one wake-up for several files.
    std::vector<std::unique_ptr<node>> m_batch;
    // Nodes written and not yet freed: freed by a worker once it has let the lock go.
    std::vector<std::unique_ptr<node>> m_garbage;
    std::vector<std::unique_ptr<grep_command>> m_commands;
    std::vector<std::thread> m_threads;
};

} // namespace tavix_grep

#endif
