package de.zorvo.zorvovm;

/**
 * The window's display going away (its X server ended, an SSH forwarding or a VNC session
 * dropped) stops the host as Ctrl-C does, with its error: Xlib would end the process at once,
 * without the stop that saves what changed. Watched from the display's first request on when
 * {@link #prepare} ran before AWT loaded (jni_display.cpp); a loss while the window opens ends the
 * host the same way. A window that another X client destroyed while its display runs on (AWT
 * takes no notice) stops the host the same way, with words of its own ({@link #watchWindow}).
 *
 * <p>The thread that found the connection broken holds AWT's lock for good, so nothing after the
 * loss may touch AWT, and the stop ends with a halt: AWT's own shutdown hook waits for that lock.
 */
final class DisplayLoss {
    /** The display that was lost, or null. */
    private static String lost;
    /** The loss was the window's alone: another X client destroyed it. */
    private static boolean windowOnly;
    /** The stop has passed {@link #stopEnds}: a loss after it ends the process itself. */
    private static boolean stopEnded;
    /** The window is up: from then on the main thread waits for the host's end. */
    private static boolean windowUp;
    private static boolean watching;

    private DisplayLoss() {}

    /**
     * When a window is asked for, before any AWT class loads: from the display's first request on,
     * a lost display stops the host with {@link ExitStatus#DISPLAY}.
     */
    static void prepare() {
        if (nativePrepare()) {
            startWatch();
        }
    }

    /**
     * Called once the window is up; a lost display stops the host with {@link ExitStatus#DISPLAY}.
     * Without Xlib in this process (another windowing system) nothing is watched.
     */
    static void watch() {
        synchronized (DisplayLoss.class) {
            windowUp = true;
        }
        if (nativeWatch()) {
            startWatch();
        }
    }

    /**
     * Called once the window is up and its display watched: another X client that destroys the
     * window stops the host as a lost display does. Where the window cannot be watched (no JAWT
     * in this runtime, another windowing system) nothing is.
     */
    static void watchWindow(java.awt.Component frame) throws InterruptedException {
        // On a thread of its own: finding the window takes AWT's lock, which the thread of a display
        // lost meanwhile holds for good (that loss stops the host).
        java.util.concurrent.CountDownLatch found = new java.util.concurrent.CountDownLatch(1);
        Thread watcher = new Thread(() -> {
            boolean watched;
            try {
                System.loadLibrary("jawt");
                watched = nativeWatchWindow(frame);
            } catch (UnsatisfiedLinkError | SecurityException e) {
                return;
            } finally {
                found.countDown();
            }
            if (watched) {
                nativeAwaitGone();
                lost(String.valueOf(System.getenv("DISPLAY")), true);
            }
        }, "zvm-window-watch");
        watcher.setDaemon(true);
        watcher.start();
        // The window is found before anything says that the controller runs: AWT's own look at a
        // window that another client destroyed meanwhile would take the JVM down. A display lost
        // meanwhile holds AWT's lock: its own watch stops the host.
        found.await(WINDOW_FOUND_SECONDS, java.util.concurrent.TimeUnit.SECONDS);
    }

    /** How long the start waits for the window to be found by its watch at most. */
    private static final long WINDOW_FOUND_SECONDS = 5;

    /** Whether the display was lost since the window began to open. */
    static boolean seen() {
        return nativeBroken();
    }

    private static synchronized void startWatch() {
        if (watching) {
            return;
        }
        watching = true;
        Thread watcher = new Thread(() -> {
            nativeAwaitLoss();
            lost(String.valueOf(System.getenv("DISPLAY")), false);
        }, "zvm-display-watch");
        watcher.setDaemon(true);
        watcher.start();
    }

    private static void lost(String display, boolean window) {
        boolean opening;
        synchronized (DisplayLoss.class) {
            if (lost != null || window && stopEnded) {
                // Told once (a client killed by another ends both the window and the connection);
                // a window that goes after the stop ended goes with the host.
                return;
            }
            lost = display;
            windowOnly = window;
            if (stopEnded) {
                // The stop had saved and ended, and AWT's hook may now wait for good.
                tell(error());
                Runtime.getRuntime().halt(ExitStatus.DISPLAY);
            }
            // Told at once: the save may take a while, and its verdict follows. A window that was
            // opening had not gone through: its run keeps nothing.
            opening = !windowUp;
            System.out.println((window ? "The window was destroyed on the display " + display + " by another program"
                    : "The window lost its display " + display)
                    + (opening ? "; the host stops, and keeps nothing of this run." : "; saving what changed."));
            System.out.flush();
        }
        if (opening) {
            // The thread that opens the window may wait for good (in the handler, or for the
            // toolkit): the stop runs without it.
            HostStop.exitSoon(ExitStatus.DISPLAY);
        } else {
            // When the host is stopping already, that stop ends it.
            HostStop.end(ExitStatus.DISPLAY);
        }
    }

    /**
     * Called by the stop once it saved: the error of a lost display (the stop then tells it and
     * halts), or null.
     */
    static synchronized String stopEnds() {
        stopEnded = true;
        return error();
    }

    /** Whether the window lost its display (the stop then says how its save ended). */
    static synchronized boolean isLost() {
        return lost != null;
    }

    /** Prints the error after the host's lines. */
    static void tell(String error) {
        System.out.flush();
        System.err.println("Error: " + error + ".");
        System.err.flush();
    }

    private static String error() {
        if (lost == null) {
            return null;
        }
        return windowOnly ? "the window was destroyed on the display " + lost + " by another program (an X client)"
                : "the window lost the display " + lost + " (its X server ended or the connection to it broke)";
    }

    private static native boolean nativePrepare();

    private static native boolean nativeWatch();

    private static native boolean nativeBroken();

    private static native void nativeAwaitLoss();

    private static native boolean nativeWatchWindow(java.awt.Component frame);

    private static native void nativeAwaitGone();
}
