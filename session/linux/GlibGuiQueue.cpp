#include "session/linux/GlibGuiQueue.h"

#include <exception>
#include <string>
#include <utility>

#include "diagnostics/Diagnostics.h"

namespace zorvi {

struct GlibGuiQueue::Posted {
  std::shared_ptr<std::atomic<bool>> open;
  std::function<void()> task;
};

GlibGuiQueue::GlibGuiQueue(GMainContext* context)
    : open_(std::make_shared<std::atomic<bool>>(true)), context_(context) {}

GlibGuiQueue::~GlibGuiQueue() { open_->store(false); }

void GlibGuiQueue::post(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  // Above GTK's redraw and layout (idle priorities): network events are not held up by painting.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &GlibGuiQueue::run, new Posted{open_, std::move(task)},
                        [](gpointer posted) { delete static_cast<Posted*>(posted); });
  g_source_attach(source, context_);
  g_source_unref(source);
}

gboolean GlibGuiQueue::run(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  if (posted->open->load()) {
    // A C callback must not let an exception through: the task is lost, the loop goes on.
    try {
      posted->task();
    } catch (const std::exception& error) {
      logEvent("gui", std::string("a GUI-thread task failed: ") + error.what());
    } catch (...) {
      logEvent("gui", "a GUI-thread task failed");
    }
  }
  return G_SOURCE_REMOVE;
}

}  // namespace zorvi
