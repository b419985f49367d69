// The command line's progress display: one line per radio with its phase, a bar, the percent and
// the time left, redrawn in place on a terminal; plain lines at each phase otherwise.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "link/engine.h"

namespace cli {

class progress_board {
  public:
    // `out` null: nothing is shown.
    explicit progress_board(std::FILE *out);

    // Adds a radio that will run `phases` transfers; returns its row.
    int add(const std::string &device, int phases);
    // The radio begins a phase ("backup", "write", "verify", "read").
    void phase(int row, const std::string &name);
    void block(int row, int n);
    // The radio is done (its line shows the end: done, failed, or interrupted by a signal).
    void finish(int row, bool ok, bool interrupted = false);
    // Draws the lines a last time and leaves the cursor below them.
    void close();

  private:
    struct line {
        std::string device;
        std::string phase;
        int phases = 1;
        int phase_index = -1;
        int block = 0;
        bool done = false;
        bool ok = false;
        bool interrupted = false;
        std::chrono::steady_clock::time_point start;
    };
    std::string text(const line &l) const;
    void draw_locked(bool force);

    std::FILE *out_;
    bool terminal_ = false;
    std::mutex mutex_;
    std::vector<line> lines_;
    int drawn_ = 0; // lines on the terminal from the last draw
    bool stop_seen_ = false; // the stop flag's message was written below them
    std::chrono::steady_clock::time_point last_draw_{};
};

// An engine's listener that moves one row of the board.
class board_listener : public transfer_listener {
  public:
    board_listener(progress_board &board, int row) : board_(board), row_(row) {}
    void block_started(transfer_kind, int n) override { board_.block(row_, n); }

  private:
    progress_board &board_;
    int row_;
};

} // namespace cli
