// Pieces of a long list written by worker threads and taken in order by the calling thread. Piece k
// is given to a worker once piece k - ahead is taken, so that `ahead` buffers serve all pieces.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace eng {

class PieceRun {
 public:
  PieceRun(size_t pieces, size_t ahead) : done_(pieces), ahead_(ahead), taken_(ahead) {}
  PieceRun(const PieceRun&) = delete;
  PieceRun& operator=(const PieceRun&) = delete;
  // Stops the workers (those waiting for room write nothing more) and waits for them.
  ~PieceRun() {
    stop_ = true;
    for (std::atomic<size_t>& t : taken_) {  // wakes the workers waiting for room
      t.fetch_add(1);
      t.notify_all();
    }
    for (std::thread& t : threads_) t.join();
  }

  // Starts `workers` threads: each makes its state by init() and writes the pieces it claims by
  // write(state, k), in order of k. False when no thread could be started.
  template <class Init, class Write>
  bool start(unsigned workers, Init init, Write write) {
    auto work = [this, init, write] {
      auto state = init();
      for (size_t k; (k = claimed_.fetch_add(1)) < done_.size();) {
        std::atomic<size_t>& buffer = taken_[k % ahead_];
        for (size_t u = buffer.load(); u < k / ahead_ && !stop_; u = buffer.load()) buffer.wait(u);
        if (stop_) return;
        write(state, k);
        done_[k].store(1, std::memory_order_release);
        done_[k].notify_one();
      }
    };
    try {
      for (unsigned i = 0; i < workers; ++i) threads_.emplace_back(work);
    } catch (const std::system_error&) {
    }
    return !threads_.empty();
  }
  // Waits until piece k is written.
  void wait(size_t k) {
    while (!done_[k].load(std::memory_order_acquire)) done_[k].wait(0);
  }
  // The same, writing pieces not yet claimed by help(j) meanwhile (on the calling thread).
  template <class Help>
  void wait(size_t k, Help help) {
    while (!done_[k].load(std::memory_order_acquire)) {
      size_t j = claimed_.load();
      if (j < done_.size() && bufferFree(j) && claimed_.compare_exchange_weak(j, j + 1)) {
        help(j);
        done_[j].store(1, std::memory_order_release);
        continue;
      }
      if (j >= done_.size() || !bufferFree(j)) done_[k].wait(0);
    }
  }
  // Piece k is taken: its buffer may serve piece k + ahead.
  void taken(size_t k) {
    // only the worker waiting for this buffer is woken
    std::atomic<size_t>& buffer = taken_[k % ahead_];
    buffer.store(k / ahead_ + 1);
    buffer.notify_all();
  }

 private:
  // Whether the buffer of piece j is free: it has served j / ahead pieces once that many of its
  // pieces are taken.
  bool bufferFree(size_t j) const { return taken_[j % ahead_].load() >= j / ahead_; }

  std::vector<std::atomic<uint8_t>> done_;
  const size_t ahead_;
  std::vector<std::atomic<size_t>> taken_;  // per buffer: its pieces taken
  std::atomic<size_t> claimed_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace eng
