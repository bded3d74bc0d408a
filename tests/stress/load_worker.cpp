/*
 * Runs one load client from connection to report, in step with the process that started it through
 * standard input and output. Serve does the work and chooses the exit code; RunWorker ends the ORB
 * on every path Serve returns by.
 */
#include "load_worker.h"

#include <iostream>
#include <optional>

#include "client_orb.h"
#include "load_client.h"
#include "server_harness.h"

namespace dravel::stress {

namespace {

int Serve(const WorkerOptions& options) {
  // Optional, so that a failed connection is caught here while the client outlives the try block.
  std::optional<test_support::Client> client;
  try {
    client.emplace(options.address, "stress-" + std::to_string(options.index));
  } catch (const std::exception& failure) {
    std::cerr << "stress client " << options.index << ": no server object: " << failure.what() << "\n";
    return 2;
  }
  // The flush matters: the other side may be waiting for this line before it sends "go".
  std::cout << "ready" << std::endl;
  std::string line;
  if (!std::getline(std::cin, line) || line != "go") return 3;

  LoadClient load(options, *client);
  load.Run(std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds));
  std::cout << FormatReport(load.report()) << std::flush;
  client->Release();
  return 0;
}

}  // namespace

int RunWorker(const WorkerOptions& options) {
  const int exit_code = Serve(options);
  // Ending the ORB closes the connection, and with it the server object.
  test_support::ClientOrb()->destroy();
  return exit_code;
}

}  // namespace dravel::stress
