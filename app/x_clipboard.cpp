#include "app/x_clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace cellsim {

struct XClipboard::Impl {
    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = 0, utf8 = 0, targets = 0, text_atom = 0, property = 0;

    std::mutex mutex;
    std::condition_variable answered;
    std::string offered;
    bool own = false;          // we hold the selection (as far as we know)
    bool take_pending = false; // offer() asked the thread to take it
    bool read_pending = false; // text() asked the thread to ask the owner
    // Which ask of text() is the latest, and which one the conversion in flight answers: an
    // answer that comes after its ask timed out answers nothing.
    std::uint64_t asked = 0, converting = 0;
    std::optional<std::string> read_result;
    bool read_done = false;
    std::atomic<bool> stop{false};
    std::thread thread;

    void serve(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Old clients leave the property out: the target names it then.
        reply.property = request.property == None ? request.target : request.property;
        std::string text;
        bool owned = false;
        {
            std::lock_guard lock(mutex);
            owned = own;
            text = offered;
        }
        if (!owned || request.selection != clipboard) {
            reply.property = None;
        } else if (request.target == targets) {
            const Atom list[] = {targets, utf8, XA_STRING, text_atom};
            XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(list), 4);
        } else if (request.target == utf8 || request.target == XA_STRING ||
                   request.target == text_atom) {
            // RLE text is ASCII: the same bytes in every one of these encodings.
            XChangeProperty(display, request.requestor, reply.property,
                            request.target == text_atom ? XA_STRING : request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }

    void finish_read(std::optional<std::string> result) {
        std::lock_guard lock(mutex);
        if (converting != asked) return;
        read_result = std::move(result);
        read_done = true;
        answered.notify_all();
    }

    void take_answer(const XSelectionEvent& event) {
        if (event.property == None) {
            finish_read(std::nullopt);
            return;
        }
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        std::optional<std::string> result;
        // Up to 16 MiB of text in one piece; owners that send it in increments are not read.
        if (XGetWindowProperty(display, window, property, 0, 4L << 20, True, AnyPropertyType,
                               &type, &format, &items, &left, &data) == Success &&
            format == 8 && type != XInternAtom(display, "INCR", False)) {
            result = std::string(reinterpret_cast<const char*>(data), items);
        }
        if (data) XFree(data);
        finish_read(std::move(result));
    }

    void run() {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        while (!stop.load()) {
            bool take = false, read = false;
            {
                std::lock_guard lock(mutex);
                take = std::exchange(take_pending, false);
                read = std::exchange(read_pending, false);
                if (read) converting = asked;
            }
            if (take) {
                XSetSelectionOwner(display, clipboard, window, CurrentTime);
                const bool got = XGetSelectionOwner(display, clipboard) == window;
                std::lock_guard lock(mutex);
                own = got;
            }
            if (read) {
                if (XGetSelectionOwner(display, clipboard) == None) {
                    finish_read(std::nullopt);
                } else {
                    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
                }
            }
            XFlush(display);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest) {
                    serve(event.xselectionrequest);
                } else if (event.type == SelectionClear) {
                    std::lock_guard lock(mutex);
                    own = false;
                } else if (event.type == SelectionNotify) {
                    take_answer(event.xselection);
                }
            }
            poll(&fd, 1, 20);
        }
    }
};

XClipboard::XClipboard() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    impl_ = std::make_unique<Impl>();
    Impl& x = *impl_;
    x.display = display;
    x.window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    x.clipboard = XInternAtom(display, "CLIPBOARD", False);
    x.utf8 = XInternAtom(display, "UTF8_STRING", False);
    x.targets = XInternAtom(display, "TARGETS", False);
    x.text_atom = XInternAtom(display, "TEXT", False);
    x.property = XInternAtom(display, "CELLSIM_CLIPBOARD", False);
    x.thread = std::thread([&x] { x.run(); });
}

XClipboard::~XClipboard() {
    if (!impl_) return;
    impl_->stop = true;
    impl_->thread.join();
    XDestroyWindow(impl_->display, impl_->window);
    XCloseDisplay(impl_->display);
}

void XClipboard::offer(std::string text) {
    if (!impl_) return;
    std::lock_guard lock(impl_->mutex);
    impl_->offered = std::move(text);
    impl_->take_pending = true;
}

std::optional<std::string> XClipboard::text(std::chrono::milliseconds timeout) {
    if (!impl_) return std::nullopt;
    std::unique_lock lock(impl_->mutex);
    if (impl_->own || impl_->take_pending) return impl_->offered;
    ++impl_->asked;
    impl_->read_pending = true;
    impl_->read_done = false;
    if (!impl_->answered.wait_for(lock, timeout, [&] { return impl_->read_done; }))
        return std::nullopt;
    return std::exchange(impl_->read_result, std::nullopt);
}

}  // namespace cellsim
