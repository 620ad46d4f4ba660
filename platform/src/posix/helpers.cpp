// Work spread over a few threads.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/control.h"

namespace platform {
namespace {

// A few helper threads, started on first use and ended with the module. The calling thread
// takes part; a second caller meanwhile works alone.
class Helpers {
 public:
  static Helpers& Get() {
    static Helpers helpers;
    return helpers;
  }

  // Runs work(i) for every i below count.
  void Run(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::unique_lock<std::mutex> mine(running_, std::try_to_lock);
    if (!mine || count < 2 * kRun || !Start()) {
      for (std::size_t i = 0; i < count; ++i) work(i);
      return;
    }
    {
      std::lock_guard<std::mutex> g(lock_);
      work_ = &work;
      count_ = count;
      taken_ = 0;
      ++round_;
    }
    wake_.notify_all();
    Take(work, count);
    std::unique_lock<std::mutex> g(lock_);
    done_.wait(g, [&] { return busy_ == 0; });
    work_ = nullptr;  // a helper that wakes only now finds nothing left
  }

  ~Helpers() {
    {
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  // Small runs of entries taken in turn, so that a slow one holds up no other thread.
  static constexpr std::size_t kRun = 8;

  bool Start() {
    if (!threads_.empty()) return true;
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned wanted = cores > 1 ? std::min(cores - 1, 5u) : 0;
    try {
      while (threads_.size() < wanted) threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      // fewer helpers than wanted
    }
    return !threads_.empty();
  }

  void Take(const std::function<void(std::size_t)>& work, std::size_t count) {
    for (std::size_t from; (from = taken_.fetch_add(kRun)) < count;)
      for (std::size_t i = from; i < std::min(count, from + kRun); ++i) work(i);
  }

  void Serve() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
      wake_.wait(g, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      const std::function<void(std::size_t)>* work = work_;
      const std::size_t count = count_;
      if (!work) continue;
      ++busy_;
      g.unlock();
      Take(*work, count);
      g.lock();
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::mutex running_;  // one caller at a time
  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> taken_{0};
  std::uint64_t round_ = 0;
  int busy_ = 0;
  bool stop_ = false;
};

}  // namespace

void RunOnHelpers(std::size_t count, const std::function<void(std::size_t)>& work) {
  // While a fault is armed the calls come one after another, so that the Nth is the Nth.
  bool armed = false;
  for (Fault f : {Fault::Open, Fault::Read, Fault::Write, Fault::Rename, Fault::Delete, Fault::ShortWrite})
    armed = armed || FaultArmed(f);
  if (armed) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  Helpers::Get().Run(count, work);
}

}  // namespace platform
