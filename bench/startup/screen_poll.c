// Reads the X screen to tell when a program's window really shows its first screen, as a check of the
// paint mark the programs report themselves.
//
//   screen_poll PID
// Polls the largest mapped top-level window of PID (or of a process below it) through the root
// window's pixels, which hold what the screen shows, every 4 ms through shared memory (the X server
// copies the picture while the program waits for it, so the poll is kept light). A line "mark" on standard input says the program
// reported its first painted frame; the poll goes on until the window's pixels have stayed the same
// for a while (a blinking caret or other small change does not count), takes that picture as the
// first screen and prints, in monotonic nanoseconds:
//   screen: mapped NS         the window is first on the screen
//   screen: first-screen NS   the first picture from which on the window shows the first screen
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum {
    kStep = 4,                 // every 4th pixel of every 4th row is compared
    kPollNs = 4000000,         // a quarter of a frame at 60 Hz
    kSettleNs = 600000000,     // unchanged this long after the mark: the first screen
    kGiveUpNs = 5000000000LL,  // after the mark, at the latest
};
// Pictures that differ in at most this share of their compared pixels are the same screen.
static const double kSameShare = 0.003;

typedef struct {
    long long t;
    uint32_t* px;
} Frame;

static long long now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static long parent_of(long pid) {
    char path[64], buf[512];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    const char* close = strrchr(buf, ')');  // the command name may hold spaces and brackets
    long ppid = 0;
    if (close && sscanf(close + 1, " %*c %ld", &ppid) == 1) return ppid;
    return 0;
}

static int belongs_to(long pid, long root) {
    for (int depth = 0; pid > 1 && depth < 32; ++depth, pid = parent_of(pid))
        if (pid == root) return 1;
    return 0;
}

static long window_pid(Display* d, Window w, Atom pid_atom) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = NULL;
    long pid = 0;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data && items == 1 && format == 32)
        pid = (long)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

// The largest mapped top-level window of the program; 0 while there is none.
static int find_window(Display* d, long root_pid, Atom pid_atom, XWindowAttributes* found) {
    Window root_ret, parent, *kids = NULL;
    unsigned int n = 0;
    int ok = 0;
    long best = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &kids, &n)) return 0;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable || a.width < 64 || a.height < 64) continue;
        long pid = window_pid(d, kids[i], pid_atom);
        if (!pid || !belongs_to(pid, root_pid)) continue;
        if ((long)a.width * a.height > best) {
            best = (long)a.width * a.height;
            *found = a;
            ok = 1;
        }
    }
    if (kids) XFree(kids);
    return ok;
}

// Windows come and go between the listing and the look at each one.
static int ignore_error(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static double differing_share(const uint32_t* a, const uint32_t* b, size_t n) {
    size_t diff = 0;
    for (size_t i = 0; i < n; ++i) diff += a[i] != b[i];
    return n ? (double)diff / (double)n : 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PID\n", argv[0]);
        return 2;
    }
    long target = atol(argv[1]);
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "screen_poll: no display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);

    if (!XShmQueryExtension(d)) {
        fprintf(stderr, "screen_poll: the X server has no shared-memory pictures\n");
        return 1;
    }
    XShmSegmentInfo shm = {0};
    XImage* image = NULL;
    XWindowAttributes win;
    long long mapped = 0, mark = 0, last_change = 0;
    size_t cols = 0, rows = 0, count = 0, cap = 0;
    Frame* frames = NULL;
    for (;;) {
        char input[64];
        ssize_t got = read(STDIN_FILENO, input, sizeof input);
        if (got > 0 && !mark) mark = now_ns();
        if (got == 0 && !mark) mark = now_ns();  // the caller went away: finish with what there is
        long long t = now_ns();
        if (mark && ((last_change && t - last_change >= kSettleNs) || t - mark >= kGiveUpNs)) break;
        if (!mapped) {
            if (!find_window(d, target, pid_atom, &win)) {
                nanosleep(&(struct timespec){0, kPollNs}, NULL);
                continue;
            }
            mapped = now_ns();
            cols = (size_t)win.width / kStep;
            rows = (size_t)win.height / kStep;
            Screen* s = DefaultScreenOfDisplay(d);
            image = XShmCreateImage(d, DefaultVisualOfScreen(s), (unsigned)DefaultDepthOfScreen(s), ZPixmap, NULL, &shm,
                                    (unsigned)win.width, (unsigned)win.height);
            shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * image->height, IPC_CREAT | 0600);
            shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
            shm.readOnly = False;
            XShmAttach(d, &shm);
            shmctl(shm.shmid, IPC_RMID, NULL);  // freed once both sides let go
        } else {
            nanosleep(&(struct timespec){0, kPollNs}, NULL);
        }
        if (!XShmGetImage(d, DefaultRootWindow(d), image, win.x, win.y, AllPlanes)) continue;
        t = now_ns();
        uint32_t* px = malloc(cols * rows * sizeof *px);
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < cols; ++c) px[r * cols + c] = (uint32_t)XGetPixel(image, (int)(c * kStep), (int)(r * kStep));
        if (count && memcmp(px, frames[count - 1].px, cols * rows * sizeof *px) == 0) {
            free(px);
            continue;
        }
        if (count == cap) {
            cap = cap ? cap * 2 : 64;
            frames = realloc(frames, cap * sizeof *frames);
        }
        if (!count || differing_share(px, frames[count - 1].px, cols * rows) > kSameShare) last_change = t;
        frames[count].t = t;
        frames[count].px = px;
        ++count;
    }
    if (!count) {
        fprintf(stderr, "screen_poll: the window never showed\n");
        return 1;
    }
    // The earliest picture from which on every picture is the settled first screen.
    const uint32_t* screen = frames[count - 1].px;
    size_t first = count - 1;
    while (first > 0 && differing_share(frames[first - 1].px, screen, cols * rows) <= kSameShare) --first;
    printf("screen: mapped %lld\nscreen: first-screen %lld\n", mapped, frames[first].t);
    fflush(stdout);
    for (size_t i = 0; i < count; ++i) free(frames[i].px);
    free(frames);
    XShmDetach(d, &shm);
    image->data = NULL;  // the shared segment is not the picture's own memory
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XCloseDisplay(d);
    return 0;
}
