/*
 * Runs one asio io_context on its own thread, kept busy by a work guard so run() does not return
 * while idle. post queues work onto it, and the destructor stops and joins it.
 */
#include "session/NetworkService.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <thread>
#include <utility>

namespace zorvi {

struct NetworkService::Running {
  // The hint 1 tells asio a single thread runs this context. The thread is declared last, so
  // context and guard exist before run starts.
  asio::io_context context{1};
  asio::executor_work_guard<asio::io_context::executor_type> keepRunning{context.get_executor()};
  std::thread thread{[this] { context.run(); }};
};

NetworkService::NetworkService(KeyedRoom* keyedRoom)
    : keyedRoom_(keyedRoom), running_(std::make_unique<Running>()) {}

NetworkService::~NetworkService() {
  // stop makes run return despite the work guard and pending operations, so join does not wait for
  // them.
  running_->context.stop();
  running_->thread.join();
}

asio::io_context& NetworkService::context() { return running_->context; }

void NetworkService::post(std::function<void()> work) { asio::post(running_->context, std::move(work)); }

}  // namespace zorvi
