// The wait for a connection's next request, on real sockets of this process
// (socket pairs), through recv() and read(): what an armed read returns and how it is counted, the
// skipping after waits that ran out, the limit of threads that poll, and that
// every other read is a plain recv(). Each reader runs on a thread of its own,
// since the arming and the skipping belong to a thread. No figure depends on
// how fast the machine is: the test writes only once the reader's state shows
// in the counters.
#include "corba/request_spin.h"

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "platform/server_counters.h"

namespace dravel::corba {
namespace {

using namespace std::chrono_literals;

struct Outcomes {
  std::uint64_t caught = 0, slept = 0, crowded = 0, skipped = 0;
  std::uint64_t total() const { return caught + slept + crowded + skipped; }
};

Outcomes Now() {
  const Counters::RequestSpins& c = ServerCounters().request_spins;
  return {c.caught.load(), c.slept.load(), c.crowded.load(), c.skipped.load()};
}

Outcomes Since(const Outcomes& before) {
  const Outcomes now = Now();
  return {now.caught - before.caught, now.slept - before.slept, now.crowded - before.crowded,
          now.skipped - before.skipped};
}

// Until `done` holds; fails the test after 20 s.
void WaitFor(const std::function<bool()>& done, const char* what) {
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "never happened: " << what;
      return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

class SocketPair {
 public:
  SocketPair() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) throw std::runtime_error("socketpair failed");
  }
  ~SocketPair() {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  int server() const { return fds_[0]; }
  void Send(const std::string& text) const { ASSERT_EQ(send(fds_[1], text.data(), text.size(), 0), ssize_t(text.size())); }
  void CloseClient() {
    close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// What one recv() or read() of up to 16 bytes gave.
struct Read {
  ssize_t result = -1;
  int error = 0;
  std::string text;
};

Read ReadWith(const std::function<ssize_t(char*, std::size_t)>& call) {
  char buffer[16];
  Read got;
  got.result = call(buffer, sizeof buffer);
  got.error = got.result < 0 ? errno : 0;
  if (got.result > 0) got.text.assign(buffer, static_cast<std::size_t>(got.result));
  return got;
}

Read Recv(int fd, int flags = 0) {
  return ReadWith([&](char* buffer, std::size_t size) { return recv(fd, buffer, size, flags); });
}

Read ArmedRecv(int fd) {
  ArmRequestSpin(fd);
  return Recv(fd);
}

// The same through read(), as OpenSSL reads a TLS connection.
Read ArmedRead(int fd) {
  ArmRequestSpin(fd);
  return ReadWith([&](char* buffer, std::size_t size) { return read(fd, buffer, size); });
}

class RequestSpinTest : public ::testing::Test {
 protected:
  RequestSpinTest() : saved_(CurrentRequestSpin()) {}
  ~RequestSpinTest() override { SetRequestSpin(saved_); }

 private:
  RequestSpin saved_;
};

// Through recv(), as a TCP connection reads, and through read(), as OpenSSL
// reads a TLS one (the poll only peeks, and the read takes the request).
TEST_F(RequestSpinTest, ARequestThatComesWhileTheThreadPollsIsCaught) {
  SetRequestSpin({30s, 1});
  struct Case {
    const char* how;
    Read (*armed_read)(int);
  };
  for (const Case& c : {Case{"recv", &ArmedRecv}, Case{"read", &ArmedRead}}) {
    SCOPED_TRACE(c.how);
    SocketPair pair;
    const Outcomes before = Now();
    Read read;
    std::thread reader([&] { read = c.armed_read(pair.server()); });
    WaitFor([] { return RequestSpinPolling() == 1; }, "the reader polls");
    pair.Send("next");
    reader.join();
    EXPECT_EQ(read.text, "next");
    const Outcomes counted = Since(before);
    EXPECT_EQ(counted.caught, 1u);
    EXPECT_EQ(counted.total(), 1u);
    EXPECT_EQ(RequestSpinPolling(), 0);
  }
}

TEST_F(RequestSpinTest, AWaitThatRunsOutSleepsAndStillGetsTheRequest) {
  SetRequestSpin({1ms, 1});
  SocketPair pair;
  const Outcomes before = Now();
  Read read;
  std::thread reader([&] { read = ArmedRecv(pair.server()); });
  WaitFor([&] { return Since(before).slept == 1; }, "the wait runs out");
  pair.Send("late");
  reader.join();
  EXPECT_EQ(read.text, "late");
  EXPECT_EQ(Since(before).total(), 1u);
}

// After the n-th wait in a row that runs out the thread skips 2^(n-1) waits;
// a request caught starts the count again.
TEST_F(RequestSpinTest, WaitsThatRunOutMakeTheThreadSkipTheNextOnes) {
  SetRequestSpin({1ms, 1});
  SocketPair pair;
  enum Outcome { kCaught, kSlept, kSkipped };
  struct Step {
    bool request_first;  // the request is there before the read
    Outcome expected;
  };
  const std::vector<Step> steps = {
      {false, kSlept}, {false, kSkipped},                    // skips 1
      {false, kSlept}, {false, kSkipped}, {false, kSkipped}, // skips 2
      {true, kCaught},                                       // caught: back to 1
      {false, kSlept}, {false, kSkipped},
      {true, kCaught},
  };
  std::binary_semaphore go(0), done(0);
  std::vector<Read> reads(steps.size());
  std::thread reader([&] {
    for (Read& read : reads) {
      go.acquire();
      read = ArmedRecv(pair.server());
      done.release();
    }
  });
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const std::string request = "r" + std::to_string(i);
    const Outcomes before = Now();
    if (steps[i].request_first) pair.Send(request);
    go.release();
    WaitFor([&] { return Since(before).total() == 1; }, "the read is counted");
    if (!steps[i].request_first) pair.Send(request);
    done.acquire();
    EXPECT_EQ(reads[i].text, request);
    const Outcomes counted = Since(before);
    EXPECT_EQ(counted.caught, steps[i].expected == kCaught ? 1u : 0u);
    EXPECT_EQ(counted.slept, steps[i].expected == kSlept ? 1u : 0u);
    EXPECT_EQ(counted.skipped, steps[i].expected == kSkipped ? 1u : 0u);
  }
  reader.join();
}

TEST_F(RequestSpinTest, NoMoreThreadsPollThanMay) {
  SetRequestSpin({30s, 1});
  SocketPair first, second;
  const Outcomes before = Now();
  Read first_read, second_read;
  std::thread polling([&] { first_read = ArmedRecv(first.server()); });
  WaitFor([] { return RequestSpinPolling() == 1; }, "the first reader polls");
  std::thread crowded([&] { second_read = ArmedRecv(second.server()); });
  WaitFor([&] { return Since(before).crowded == 1; }, "the second reader sleeps at once");
  EXPECT_EQ(RequestSpinPolling(), 1);
  second.Send("two");
  crowded.join();
  first.Send("one");
  polling.join();
  EXPECT_EQ(first_read.text, "one");
  EXPECT_EQ(second_read.text, "two");
  const Outcomes counted = Since(before);
  EXPECT_EQ(counted.caught, 1u);
  EXPECT_EQ(counted.crowded, 1u);
  EXPECT_EQ(counted.total(), 2u);
}

// Reads that are not the armed one are plain recv() calls: nothing polls or
// is counted, and what they return is untouched.
TEST_F(RequestSpinTest, OnlyTheArmedReadOfTheArmedSocketPolls) {
  SetRequestSpin({30s, 1});
  SocketPair armed, other;
  std::thread([&] {
    const Outcomes before = Now();
    armed.Send("a1");
    EXPECT_EQ(Recv(armed.server()).text, "a1");  // never armed
    ArmRequestSpin(armed.server());
    other.Send("o1");
    EXPECT_EQ(Recv(other.server()).text, "o1");  // another socket
    armed.Send("a2");
    EXPECT_EQ(Recv(armed.server(), MSG_PEEK).text, "a2");  // with flags
    EXPECT_EQ(Since(before).total(), 0u);
    EXPECT_EQ(Recv(armed.server()).text, "a2");  // still armed: this one polls
    EXPECT_EQ(Since(before).caught, 1u);
    armed.Send("a3");
    EXPECT_EQ(Recv(armed.server()).text, "a3");  // one read a time armed
    EXPECT_EQ(Since(before).total(), 1u);
  }).join();

  SetRequestSpin({});  // off
  std::thread([&] {
    const Outcomes before = Now();
    armed.Send("b1");
    EXPECT_EQ(ArmedRecv(armed.server()).text, "b1");
    EXPECT_EQ(Since(before).total(), 0u);
  }).join();
}

TEST_F(RequestSpinTest, TheEndOfTheStreamAndErrorsComeBackAsFromRecv) {
  SetRequestSpin({30s, 1});
  std::thread([] {
    SocketPair pair;
    pair.CloseClient();
    const Read end = ArmedRecv(pair.server());
    EXPECT_EQ(end.result, 0);

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const Read plain = Recv(pipe_fds[0]);
    const Read armed = ArmedRecv(pipe_fds[0]);
    EXPECT_EQ(plain.result, -1);
    EXPECT_EQ(plain.error, ENOTSOCK);
    EXPECT_EQ(armed.result, -1);
    EXPECT_EQ(armed.error, ENOTSOCK);

    // read() of a pipe that is armed (never so in the server): the peek fails,
    // the read itself goes on as ever.
    ASSERT_EQ(write(pipe_fds[1], "p", 1), 1);
    const Read from_pipe = ArmedRead(pipe_fds[0]);
    EXPECT_EQ(from_pipe.text, "p");
    SocketPair closed;
    closed.CloseClient();
    EXPECT_EQ(ArmedRead(closed.server()).result, 0);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
  }).join();
  EXPECT_EQ(RequestSpinPolling(), 0);
}

}  // namespace
}  // namespace dravel::corba
