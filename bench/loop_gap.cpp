// Measures how long a program's window keeps its user waiting: every 10 ms it sends the
// window a _NET_WM_PING (a WM_PROTOCOLS client message), which Qt's xcb platform answers
// from the GUI thread's event loop by sending it back to the root window, and it times each
// round trip. A ping sent while the event loop is busy is answered when the loop runs
// again, so the longest round trip is the longest time the window did not react.
//
// The window is the first shown top-level window (not a dialog: no WM_TRANSIENT_FOR) of the
// process PID (_NET_WM_PID), or the shown window titled TITLE; it may come after the probe.
// The probe ends when the window is hidden or destroyed, or on SIGTERM or SIGINT, and prints
// the longest round trip, the 99th percentile and the number of pings. A ping still
// unanswered at the end counts with its age so far. A ping goes out up to one interval after
// a stall began, so the longest round trip is at most an interval short of the longest
// stall; the longest silence (the longest time without an answer) is at most an interval
// over it, and is printed too. --trace FILE writes each ping's send
// time (CLOCK_REALTIME, ns, as `date +%s%N`) and round trip (ms), one line each.
//
// Usage: loop_gap --pid PID | --title TITLE [--interval MS] [--wait SECONDS] [--trace FILE]
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopped = 0;

void Stop(int)
{
    stopped = 1;
}

int64_t Now(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec t;
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Probe {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t protocols = 0, ping = 0, pid = 0, name = 0, utf8 = 0;

    xcb_atom_t Atom(const char* atomName)
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(atomName)), atomName),
                                  nullptr),
            std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The property's bytes, empty when the window or the property is gone.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr),
            std::free);
        if (!reply || reply->type == XCB_ATOM_NONE)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           size_t(xcb_get_property_value_length(reply.get())));
    }

    bool Shown(xcb_window_t window)
    {
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
            std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool IsTarget(xcb_window_t window, long wantedPid, const char* title)
    {
        if (!Shown(window))
            return false;
        if (title) {
            const std::string utf8Name = Property(window, name, utf8);
            return (utf8Name.empty() ? Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : utf8Name) == title;
        }
        const std::string value = Property(window, pid, XCB_ATOM_CARDINAL);
        uint32_t windowPid = 0;
        if (value.size() != sizeof windowPid)
            return false;
        std::memcpy(&windowPid, value.data(), sizeof windowPid);
        return long(windowPid) == wantedPid && Property(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).empty();
    }

    // Without a window manager a program's windows are children of the root; one may have
    // been shown before we listened, else we sleep on the server's map events.
    xcb_window_t Find(long wantedPid, const char* title, int seconds)
    {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr),
                                           std::free);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                if (IsTarget(children[i], wantedPid, title))
                    return children[i];
        }
        const int64_t deadline = Now() + int64_t(seconds) * 1000000000;
        while (!stopped) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                std::free(event);
                if (mapped && IsTarget(window, wantedPid, title))
                    return window;
            }
            const int64_t left = deadline - Now();
            if (left <= 0 || xcb_connection_has_error(connection))
                return 0;
            pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&fd, 1, int(left / 1000000) + 1);
        }
        return 0;
    }

    void SendPing(xcb_window_t window, uint32_t number)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = number; // the "timestamp", sent back as it is
        message.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }
};

int Usage()
{
    std::fprintf(stderr, "usage: loop_gap --pid PID | --title TITLE [--interval MS] [--wait SECONDS] [--trace FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    long wantedPid = 0;
    const char* title = nullptr;
    const char* tracePath = nullptr;
    double intervalMs = 10;
    int waitSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--pid")
            wantedPid = std::atol(argv[i + 1]);
        else if (option == "--title")
            title = argv[i + 1];
        else if (option == "--interval")
            intervalMs = std::atof(argv[i + 1]);
        else if (option == "--wait")
            waitSeconds = std::atoi(argv[i + 1]);
        else if (option == "--trace")
            tracePath = argv[i + 1];
        else
            return Usage();
    }
    if ((wantedPid <= 0) == !title || argc % 2 == 0 || intervalMs <= 0)
        return Usage();

    struct sigaction action{};
    action.sa_handler = Stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Probe probe;
    probe.connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(probe.connection)) {
        std::fprintf(stderr, "loop_gap: no display\n");
        return 2;
    }
    probe.root = xcb_setup_roots_iterator(xcb_get_setup(probe.connection)).data->root;
    probe.protocols = probe.Atom("WM_PROTOCOLS");
    probe.ping = probe.Atom("_NET_WM_PING");
    probe.pid = probe.Atom("_NET_WM_PID");
    probe.name = probe.Atom("_NET_WM_NAME");
    probe.utf8 = probe.Atom("UTF8_STRING");
    // Qt sends its answer to the root for the clients that listen to the root's structure
    // events (not its children's); the children's map events tell when the window comes.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(probe.connection, probe.root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(probe.connection);

    const xcb_window_t window = probe.Find(wantedPid, title, waitSeconds);
    if (!window) {
        std::fprintf(stderr, "loop_gap: no such window shown within %d s\n", waitSeconds);
        return 1;
    }
    // Its own hide and destroy events, even where a window manager has reparented it.
    const uint32_t windowEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(probe.connection, window, XCB_CW_EVENT_MASK, &windowEvents);

    std::vector<int64_t> sentAt, sentWall; // by ping number
    std::vector<double> roundTrip;         // ms, by ping number; < 0 while unanswered
    const int64_t interval = int64_t(intervalMs * 1e6);
    int64_t next = Now();
    int64_t lastAnswer = next, silence = 0;
    bool gone = false;
    while (!stopped && !gone) {
        const int64_t now = Now();
        if (now >= next) {
            probe.SendPing(window, uint32_t(sentAt.size()));
            sentAt.push_back(now);
            sentWall.push_back(Now(CLOCK_REALTIME));
            roundTrip.push_back(-1);
            next += interval * ((now - next) / interval + 1); // no burst after a stall of our own
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(probe.connection)) {
            const int64_t arrived = Now();
            switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                const uint32_t number = message->data.data32[1];
                if (message->type == probe.protocols && message->data.data32[0] == probe.ping
                    && message->window == probe.root && number < sentAt.size() && roundTrip[number] < 0) {
                    roundTrip[number] = double(arrived - sentAt[number]) / 1e6;
                    silence = std::max(silence, arrived - lastAnswer);
                    lastAnswer = arrived;
                }
                break;
            }
            case XCB_UNMAP_NOTIFY:
                gone = gone || reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == window;
                break;
            case XCB_DESTROY_NOTIFY:
                gone = gone || reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window;
                break;
            case 0: // an error: a ping to a window already destroyed
                gone = gone || reinterpret_cast<xcb_generic_error_t*>(event)->error_code == XCB_WINDOW;
                break;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(probe.connection))
            break;
        pollfd fd{xcb_get_file_descriptor(probe.connection), POLLIN, 0};
        if (!gone)
            poll(&fd, 1, int(std::max<int64_t>(0, next - Now()) / 1000000) + 1);
    }

    const int64_t end = Now();
    size_t unanswered = 0;
    for (size_t i = 0; i < roundTrip.size(); ++i) {
        if (roundTrip[i] < 0) {
            roundTrip[i] = double(end - sentAt[i]) / 1e6;
            ++unanswered;
        }
    }
    if (unanswered)
        silence = std::max(silence, end - lastAnswer);
    if (tracePath) {
        if (FILE* trace = std::fopen(tracePath, "w")) {
            for (size_t i = 0; i < roundTrip.size(); ++i)
                std::fprintf(trace, "%lld %.3f\n", static_cast<long long>(sentWall[i]), roundTrip[i]);
            std::fclose(trace);
        }
    }
    std::vector<double> sorted = roundTrip;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.empty() ? 0 : sorted.back();
    const double p99 = sorted.empty() ? 0 : sorted[size_t(std::ceil(0.99 * double(sorted.size()))) - 1];
    std::printf("longest %.1f ms, p99 %.1f ms, %zu pings, %zu unanswered, longest silence %.1f ms\n", longest, p99,
                sorted.size(), unanswered, double(silence) / 1e6);
    return 0;
}
