#include "testkit/SmallStack.h"

#include <pthread.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace testkit {

namespace {

struct Job {
    const std::function<void()>* body;
    std::exception_ptr error;
};

void* Run(void* arg) {
    auto* job = static_cast<Job*>(arg);
    try {
        (*job->body)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

}  // namespace

void RunOnStack(std::size_t stackBytes, const std::function<void()>& body) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's instrumentation makes frames several times larger
    // than an ordinary build's; the limits under test are for the latter.
    stackBytes *= 4;
#endif
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, stackBytes);
    Job job{&body, nullptr};
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, &Run, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("cannot start a thread with a " + std::to_string(stackBytes) + "-byte stack");
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace testkit
