// SPDX-License-Identifier: MIT
// tavix-grep's worker threads: the operands and the trees under them form one tree of nodes in
// output order. Workers take the pending node that comes first (so that what is held waiting
// stays small), reading a directory adds its entries below it, and a cursor walks the tree depth
// first, writing each finished node and freeing it, so that output order never depends on which
// thread was quicker.
#include "grep_pool.hpp"

#include "grep_walk.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include <sys/stat.h> // stat
#include <unistd.h>   // isatty

namespace tavix_grep {

unsigned pool_threads(const options& opt)
{
    // The cheap answers first: the processor count is read from a file.
    if (opt.threads == 1 || opt.quiet || opt.after_context != 0 || opt.before_context != 0 || opt.context_given)
        return 1;
    if (opt.operands.empty() && !opt.recursive)
        return 1;
    for (const std::string& arg : opt.operands)
        if (arg == "-")
            return 1;
    // One file is searched by one thread anyway; starting the others costs more than it gives.
    if (opt.operands.size() == 1 && opt.operands[0].find_first_of("*?") == std::string::npos) {
        struct stat st;
        if (!opt.recursive || ::stat(opt.operands[0].c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return 1;
    }
    unsigned long long threads = opt.threads;
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    if (threads <= 1)
        return 1;
    return threads > max_threads ? max_threads : static_cast<unsigned>(threads);
}

search_pool::search_pool(const options& opt, const tavix::regex& re, const search_plan& plan, bool show_names,
                         unsigned threads)
    : m_window(256 * static_cast<std::size_t>(threads)), m_flush_each(opt.line_buffered || ::isatty(1)), m_opt(opt)
{
    for (unsigned i = 0; i < threads; ++i)
        m_commands.push_back(std::make_unique<grep_command>(opt, re, plan));
    start_workers(show_names);
}

search_pool::search_pool(const options& opt, const tavix::u8regex& re, const search_plan& plan, bool show_names,
                         unsigned threads)
    : m_window(256 * static_cast<std::size_t>(threads)), m_flush_each(opt.line_buffered || ::isatty(1)), m_opt(opt)
{
    for (unsigned i = 0; i < threads; ++i)
        m_commands.push_back(std::make_unique<grep_command>(opt, re, plan));
    start_workers(show_names);
}

void search_pool::start_workers(bool show_names)
{
    // The root is read from the start: its children are the operands, added as they come.
    m_root.done = true;
    m_cursor.push_back(cursor_frame{&m_root, 0, true});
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

void search_pool::wake(bool added, bool moved)
{
    // One idle worker is woken; it wakes the next if it leaves nodes behind (see work), so that
    // adding nodes does not pay for a wake-up each and workers with nothing to do sleep on.
    if (added)
        m_work.notify_one();
    if (moved)
        m_written.notify_all();
}

void search_pool::add_batch()
{
    if (m_batch.empty())
        return;
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_waiting_for_writes;
    m_written.wait(hold, [this] { return m_root.children.size() - m_root.next_untaken < m_window; });
    --m_waiting_for_writes;
    std::size_t for_workers = 0;
    for (std::unique_ptr<node>& n : m_batch) {
        n->parent = &m_root;
        n->place.push_back(static_cast<std::uint32_t>(m_root.children.size()));
        if (n->done)
            m_held += n->out.bytes;
        else
            ++for_workers;
        m_root.children.push_back(std::move(n));
    }
    m_batch.clear();
    m_untaken += for_workers;
    queue_rest(m_root);
    const bool moved = write_ready() && m_waiting_for_writes != 0;
    const bool added = for_workers != 0 && m_idle_workers != 0;
    hand_over(hold, nullptr);
    wake(added, moved);
}

void search_pool::search_path(const std::string& path, bool named)
{
    std::unique_ptr<node> n(new node(node::kind::file));
    n->path = path;
    n->named = named;
    m_batch.push_back(std::move(n));
    if (m_batch.size() >= batch_size)
        add_batch();
}

void search_pool::report(const std::string& text)
{
    std::unique_ptr<node> n(new node(node::kind::report));
    n->done = true;
    n->out.append(true, text.data(), text.data() + text.size());
    m_batch.push_back(std::move(n));
    add_batch();
}

bool search_pool::search_tree(const std::string& dir, const std::string& shown)
{
    std::unique_ptr<node> n(new node(node::kind::tree));
    n->path = dir;
    n->shown = shown;
    m_batch.push_back(std::move(n));
    add_batch();
    return true;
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
    std::unique_lock<std::mutex> hold(m_lock);
    write_ready();
    hand_over(hold, nullptr);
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
        } else if (p.text.size() >= 1 << 16) {
            flush_pending(); // a large piece is written as it is, not copied first
            write_stdout(p.text.data(), p.text.data() + p.text.size());
        } else {
            m_pending += p.text;
            if (m_pending.size() >= 1 << 16)
                flush_pending();
        }
    }
}

void search_pool::hand_over(std::unique_lock<std::mutex>& hold, const captured_output* last)
{
    if (m_to_write.empty() && last == nullptr) {
        hold.unlock();
        return;
    }
    std::vector<captured_output> outputs;
    outputs.swap(m_to_write);
    // Taken before the pool's lock is let go, so that writers write in the order they took outputs.
    std::unique_lock<std::mutex> writing(m_write_lock);
    hold.unlock();
    for (const captured_output& out : outputs)
        write_out(out);
    if (last != nullptr)
        write_out(*last);
    if (m_flush_each || last != nullptr)
        flush_pending();
}

void search_pool::flush_pending()
{
    write_stdout(m_pending.data(), m_pending.data() + m_pending.size());
    m_pending.clear();
}

bool search_pool::at_cursor(const node* n) const
{
    const cursor_frame& f = m_cursor.back();
    return f.dir->done && f.own_written && f.next < f.dir->children.size() && f.dir->children[f.next].get() == n;
}

bool search_pool::write_ready()
{
    bool moved = false;
    for (;;) {
        cursor_frame& f = m_cursor.back();
        node& dir = *f.dir;
        if (!dir.done)
            break;
        if (!f.own_written) {
            m_held -= dir.out.bytes;
            m_to_write.push_back(std::move(dir.out));
            dir.out = captured_output();
            f.own_written = true;
            moved = true;
        }
        if (f.next == dir.children.size()) {
            if (&dir == &m_root)
                break; // more operands may come
            // Everything below the tree is written: it goes, and its parent's frame goes on.
            m_cursor.pop_back();
            const cursor_frame& up = m_cursor.back();
            m_garbage.push_back(std::move(up.dir->children[up.next - 1]));
            moved = true;
            continue;
        }
        node* const child = dir.children[f.next].get();
        if (child->what == node::kind::tree) {
            ++f.next; // the frame is left behind here (f is invalid past the push)
            m_cursor.push_back(cursor_frame{child, 0, false});
            moved = true;
            continue;
        }
        if (!child->done)
            break;
        m_held -= child->out.bytes;
        m_to_write.push_back(std::move(child->out));
        m_garbage.push_back(std::move(dir.children[f.next]));
        ++f.next;
        moved = true;
    }
    return moved;
}

void search_pool::take_turn(node* n, std::vector<node*>& searched)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // The files this worker searched before `n` come before it: they must be written first.
    mark_done(searched);
    if (write_ready() && m_waiting_for_writes != 0)
        m_written.notify_all();
    ++m_waiting_for_writes;
    m_written.wait(hold, [this, n] { return at_cursor(n); });
    --m_waiting_for_writes;
    // Nothing is written past `n` while it is searched, and its output is this thread's.
    hand_over(hold, &n->out);
    n->out.pieces.clear();
    n->out.bytes = 0; // not counted in m_held: the node is not finished
    n->out.direct = true;
}

void search_pool::mark_done(std::vector<node*>& searched)
{
    for (node* n : searched) {
        n->done = true;
        m_held += n->out.bytes;
    }
    searched.clear();
}

void search_pool::read_tree(grep_command& cmd, node& n, std::vector<std::unique_ptr<node>>& found)
{
    const std::string& dir = n.path;
    if (m_opt.dereference_recursive) {
        struct stat self;
        if (::stat(dir.empty() ? "." : dir.c_str(), &self) == 0) {
            // The trees above are not freed before this one is written, nor changed once read.
            for (const node* above = n.parent; above != nullptr; above = above->parent) {
                if (above->identified && above->device == self.st_dev && above->inode == self.st_ino) {
                    cmd.report_warning(n.shown, "recursive directory loop");
                    return;
                }
            }
            n.identified = true;
            n.device = self.st_dev;
            n.inode = self.st_ino;
        }
    }
    std::vector<std::string> files;
    std::vector<std::string> subdirs;
    const int err = list_tree_directory(m_opt, dir, files, subdirs);
    if (err != 0)
        cmd.report_error(n.shown, std::strerror(err));
    found.reserve(files.size() + subdirs.size());
    for (std::string& f : files) {
        std::unique_ptr<node> child(new node(node::kind::file));
        child->path = std::move(f);
        found.push_back(std::move(child));
    }
    for (std::string& d : subdirs) {
        std::unique_ptr<node> child(new node(node::kind::tree));
        child->shown = d;
        child->path = std::move(d);
        child->parent = &n;
        child->place.reserve(n.place.size() + 1);
        child->place = n.place;
        child->place.push_back(static_cast<std::uint32_t>(found.size()));
        found.push_back(std::move(child));
    }
}

void search_pool::search(grep_command& cmd, node& n, std::vector<std::unique_ptr<node>>& found,
                         std::vector<node*>& searched)
{
    if (n.what == node::kind::file) {
        // Two pointers: held in the function object itself, with no allocation per file.
        n.searched_before = &searched;
        n.out.go_direct = [this, p = &n] { take_turn(p, *p->searched_before); };
    }
    cmd.capture_into(&n.out);
    try {
        if (n.what == node::kind::tree)
            read_tree(cmd, n, found);
        else
            cmd.search_path(n.path, n.named);
        cmd.finish();
    } catch (const std::bad_alloc&) {
        cmd.report_error(n.what == node::kind::tree ? n.shown : n.path, "out of memory");
    } catch (const std::exception& e) {
        cmd.report_error(n.what == node::kind::tree ? n.shown : n.path, e.what());
    }
    cmd.finish();
    cmd.capture_into(nullptr);
}

std::size_t search_pool::complete(node& n, std::vector<std::unique_ptr<node>>& found)
{
    const std::size_t queued = found.size();
    n.children = std::move(found);
    found.clear();
    n.done = true;
    m_held += n.out.bytes;
    m_untaken += queued;
    queue_rest(n);
    return queued;
}

void search_pool::queue_rest(node& dir)
{
    // Written reports are gone; reports still held are done: neither is taken.
    while (dir.next_untaken < dir.children.size()
           && (dir.children[dir.next_untaken] == nullptr || dir.children[dir.next_untaken]->done))
        ++dir.next_untaken;
    if (!dir.queued && dir.next_untaken < dir.children.size()) {
        dir.queued = true;
        m_queue.push(&dir);
    }
}

bool search_pool::comes_later::operator()(const node* a, const node* b) const
{
    // a's next child against b's: their places are a->place + [a->next_untaken], and b's alike.
    const std::size_t common = a->place.size() < b->place.size() ? a->place.size() : b->place.size();
    for (std::size_t i = 0; i < common; ++i)
        if (a->place[i] != b->place[i])
            return a->place[i] > b->place[i];
    if (a->place.size() == b->place.size())
        return a->next_untaken > b->next_untaken;
    // One is an ancestor of the other: compare the ancestor's next child with the branch the
    // other hangs from.
    if (a->place.size() < b->place.size())
        return a->next_untaken > b->place[common];
    return a->place[common] > b->next_untaken;
}

void search_pool::work(grep_command& cmd)
{
    // Files are taken a few at a time when many are queued: one lock for several small files.
    const std::size_t most_taken = 16;
    const std::size_t workers = m_commands.size();
    std::vector<node*> taken;
    std::vector<node*> searched; // taken, searched, and not yet marked done
    std::vector<std::unique_ptr<node>> found;
    std::vector<std::unique_ptr<node>> written; // freed once the lock is let go
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        if (!m_to_write.empty() && (m_queue.empty() || m_held > held_limit)) {
            // About to wait: what is ready is written first.
            hand_over(hold, nullptr);
            hold.lock();
            continue;
        }
        if (m_queue.empty()) {
            // A tree being read may still queue nodes.
            if (m_closing && m_reading == 0)
                return;
            ++m_idle_workers;
            m_work.wait(hold);
            --m_idle_workers;
            continue;
        }
        node* const dir = m_queue.top();
        node* const first = dir->children[dir->next_untaken].get();
        const bool reading = first->what == node::kind::tree;
        if (m_held > held_limit && !reading && !at_cursor(first)) {
            // Too much held: wait for writes (the next file to write is being searched already).
            ++m_waiting_for_writes;
            m_written.wait(hold);
            --m_waiting_for_writes;
            continue;
        }
        // A tree is taken alone; files in a run, as long as no tree comes between them.
        std::size_t share = m_held > held_limit ? 1 : m_untaken / (2 * workers);
        share = share < 1 ? 1 : (share > most_taken ? most_taken : share);
        m_queue.pop();
        dir->queued = false;
        taken.clear();
        do {
            taken.push_back(dir->children[dir->next_untaken++].get());
        } while (!reading && taken.size() < share && dir->next_untaken < dir->children.size()
                 && dir->children[dir->next_untaken] != nullptr
                 && dir->children[dir->next_untaken]->what == node::kind::file);
        m_untaken -= taken.size();
        queue_rest(*dir);
        m_reading += reading ? 1 : 0;
        const bool more = !m_queue.empty() && m_idle_workers != 0;
        const bool shrank = dir == &m_root && m_waiting_for_writes != 0;
        hand_over(hold, nullptr);
        wake(more, shrank);
        written.clear(); // what the last round wrote, freed without the lock
        for (node* n : taken) {
            found.clear();
            search(cmd, *n, found, searched);
            if (!reading)
                searched.push_back(n);
        }
        // One lock for the end of this round and the start of the next.
        hold.lock();
        std::size_t added = 0;
        if (reading) {
            --m_reading;
            added = complete(*first, found);
        }
        mark_done(searched);
        if (write_ready() && m_waiting_for_writes != 0)
            m_written.notify_all();
        written.swap(m_garbage);
        if (m_closing && m_reading == 0 && m_queue.empty() && m_idle_workers != 0)
            m_work.notify_all(); // the last tree read with nothing left: the idle workers may go
        else if (added > 1 && m_idle_workers != 0)
            m_work.notify_one(); // this worker takes one of them itself
    }
}

} // namespace tavix_grep
