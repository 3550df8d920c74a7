package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.lang.ref.WeakReference;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.locks.LockSupport;
import java.util.function.Consumer;
import java.util.function.LongSupplier;

/**
 * The stamps of the host's calls into the file system, which every call of the gate
 * ({@link FileGate}) makes: what the call is, the file, and when it began, cleared when it
 * returns (two stamps a call, each thread its own). One watch ({@link #watch}) reads them
 * without a lock, so that a call the disk never answers (a network share whose server went
 * away, a stick pulled out) is seen whatever that call holds, and the host ends instead of
 * waiting with it.
 *
 * <p>A pipe's or a device's transfer waits by nature for the program at its other end and is
 * bounded by its own watch ({@link BoundedTransfer}): its calls are stamped as such, and passed
 * over here.
 */
public final class FileStamps {
    private FileStamps() {}

    /** The kinds of calls, each in the words of the watch's line: "a flush of ...". */
    public enum Call {
        OPEN("an open of"),
        READ("a read of"),
        WRITE("a write to"),
        FLUSH("a flush of"),
        LOOK("a look at"),
        RENAME("a rename of"),
        LOCK("a lock of"),
        UNLOCK("an unlock of"),
        CLOSE("a close of"),
        MAKE("the making of"),
        REMOVE("the removal of"),
        LIST("a listing of");

        /** The call in words, before the file's name. */
        public final String words;

        Call(String words) {
            this.words = words;
        }
    }

    /** A call into the file system that has not returned. */
    public static final class Out {
        public final Call call;
        public final Path file;
        /** Where a rename moves the file to, or null for any other call. */
        public final Path to;
        /**
         * Where the file is now when the same thread renamed it before this call (a file's close
         * after its move into place): the call works on that file. Null for any other call.
         */
        public final Path movedTo;
        /** How long it is out, in the time the process ran. */
        public final long nanos;
        /** Whether the thread that made it serves the controller (a kernel thread). */
        public final String thread;

        Out(Call call, Path file, Path to, Path movedTo, long nanos, String thread) {
            this.call = call;
            this.file = file;
            this.to = to;
            this.movedTo = movedTo;
            this.nanos = nanos;
            this.thread = thread;
        }
    }

    /** The stamps of one thread's calls: written by that thread alone, read by the watch. */
    private static final class Stamp {
        final WeakReference<Thread> thread;
        final String threadName;
        /** Calls inside a call of this thread (a helper that calls the gate again) are the outer one. */
        int depth;
        Call call;
        Path file;
        Path to;
        long began;
        boolean ownBound;
        /** The last rename this thread made that returned: its file's old name and its new one. */
        Path movedFrom;
        Path movedTo;
        /** Calls begun and ended: a call is out while they differ; the fields above are published by begun. */
        volatile long begun;
        volatile long ended;
        // The watch's own: the call it last saw out, and for how long it has seen it.
        long seen;
        long outFor;

        Stamp(Thread thread) {
            this.thread = new WeakReference<>(thread);
            threadName = thread.getName();
        }
    }

    private static final List<Stamp> STAMPS = new CopyOnWriteArrayList<>();
    private static final ThreadLocal<Stamp> OWN = ThreadLocal.withInitial(() -> {
        Stamp stamp = new Stamp(Thread.currentThread());
        STAMPS.add(stamp);
        return stamp;
    });

    /** A call of the gate. */
    @FunctionalInterface
    public interface Body<T> {
        T run() throws IOException;
    }

    /** A call of the gate that answers nothing. */
    @FunctionalInterface
    public interface Action {
        void run() throws IOException;
    }

    /** Runs a call into the file system, stamped as {@code call} of {@code file}. */
    public static <T> T call(Call call, Path file, Body<T> body) throws IOException {
        return stamped(call, file, null, false, body);
    }

    /**
     * Runs a rename of {@code file} to {@code to}, stamped with both; once it returned, a later
     * call of this thread on the old name (a channel's close) is known to work on the new one.
     */
    public static <T> T rename(Path file, Path to, Body<T> body) throws IOException {
        T result = stamped(Call.RENAME, file, to, false, body);
        Stamp stamp = OWN.get();
        stamp.movedFrom = file;
        stamp.movedTo = to;
        return result;
    }

    /** {@link #call} of a call that answers nothing. */
    public static void run(Call call, Path file, Action body) throws IOException {
        stamped(call, file, null, false, () -> {
            body.run();
            return null;
        });
    }

    /**
     * A call on a pipe or a device, which waits for the program at its other end: stamped, but
     * bounded by its own watch, not by the disk's.
     */
    static <T> T transfer(Call call, Path file, Body<T> body) throws IOException {
        return stamped(call, file, null, true, body);
    }

    private static <T> T stamped(Call call, Path file, Path to, boolean ownBound, Body<T> body) throws IOException {
        Stamp stamp = begin(call, file, to, ownBound);
        try {
            return body.run();
        } finally {
            end(stamp);
        }
    }

    /** A look that answers false where the file system fails, as {@code Files} does. */
    static boolean look(Path file, java.util.function.BooleanSupplier body) {
        Stamp stamp = begin(Call.LOOK, file, null, false);
        try {
            return body.getAsBoolean();
        } finally {
            end(stamp);
        }
    }

    private static Stamp begin(Call call, Path file, Path to, boolean ownBound) {
        Stamp stamp = OWN.get();
        if (stamp.depth++ == 0) {
            stamp.call = call;
            stamp.file = file;
            stamp.to = to;
            stamp.ownBound = ownBound;
            stamp.began = System.nanoTime();
            stamp.begun = stamp.begun + 1;
        }
        return stamp;
    }

    private static void end(Stamp stamp) {
        if (--stamp.depth == 0) {
            stamp.ended = stamp.begun;
        }
    }

    /** The call out longest now (its wall time), or null when none is out. Without a lock. */
    public static Out longestOut() {
        long now = System.nanoTime();
        Out longest = null;
        for (Stamp stamp : STAMPS) {
            Out out = look(stamp, now);
            if (out != null && (longest == null || out.nanos > longest.nanos)) {
                longest = out;
            }
        }
        return longest;
    }

    /** Whether a call is out now (not a pipe's or a device's transfer, which is bounded by its own watch). */
    public static boolean anyOut() {
        for (Stamp stamp : STAMPS) {
            if (stamp.begun != stamp.ended && !stamp.ownBound) {
                return true;
            }
        }
        return false;
    }

    /** The stamp's call out, read so that its fields belong to one call; null when none is. */
    private static Out look(Stamp stamp, long now) {
        long begun = stamp.begun;
        if (begun == stamp.ended) {
            return null;
        }
        Call call = stamp.call;
        Path file = stamp.file;
        Path to = stamp.to;
        Path movedTo = file != null && file.equals(stamp.movedFrom) && call != Call.RENAME ? stamp.movedTo : null;
        long began = stamp.began;
        boolean ownBound = stamp.ownBound;
        if (stamp.begun != begun || ownBound) {
            // Another call began meanwhile (looked at again next time), or a pipe's own bound holds.
            return null;
        }
        return new Out(call, file, to, movedTo, Math.max(0, now - began), stamp.threadName);
    }

    /** How often the watch looks at the stamps while a call is out... */
    private static final long LOOK_NANOS = 200_000_000L;
    /**
     * ...and while none is: a call that begins is seen within a second, and counted from its begin
     * (a look counts a second at most). A call costs nothing more: the host's own looks (its lock,
     * the card's folder) come several times a second, and a wake-up for each cost more than this.
     */
    private static final long IDLE_LOOK_NANOS = QuietTimer.MOST_STEP_NANOS;

    private static volatile Thread watcher;

    /**
     * Starts the one watch of the calls: when a call (not a pipe's) has been out for {@code limit}
     * (in the time the process runs: a Ctrl-Z does not count), {@code stalled} runs on the watch's
     * thread, once; it ends the host. {@code looked} runs after each look that found a call out.
     * The watch looks five times a second while a call is out, and once a second while none is.
     * Once a run; a thread the system refuses is thrown as the JVM throws it.
     */
    public static synchronized void watch(LongSupplier limit, Consumer<Out> stalled, Runnable looked) {
        if (watcher != null) {
            return;
        }
        Thread thread = new Thread(() -> watchLoop(limit, stalled, looked), "zvm-file-watch");
        thread.setDaemon(true);
        watcher = thread;
        try {
            thread.start();
        } catch (OutOfMemoryError e) {
            watcher = null;
            throw e;
        }
    }

    private static void watchLoop(LongSupplier limit, Consumer<Out> stalled, Runnable looked) {
        long last = System.nanoTime();
        boolean anyOut = true;
        for (;;) {
            LockSupport.parkNanos(anyOut ? LOOK_NANOS : IDLE_LOOK_NANOS);
            if (Thread.interrupted()) {
                return;
            }
            long now = System.nanoTime();
            // A look long after the one before found the process stopped (or not run): it counts
            // that much alone, as the host's other waits count.
            long step = Math.min(QuietTimer.MOST_STEP_NANOS, Math.max(0, now - last));
            last = now;
            anyOut = false;
            for (Stamp stamp : STAMPS) {
                long begun = stamp.begun;
                if (begun == stamp.ended) {
                    Thread thread = stamp.thread.get();
                    if (thread == null || !thread.isAlive()) {
                        STAMPS.remove(stamp);
                    }
                    continue;
                }
                // Out, or begun anew since it was read: looked at again soon either way.
                anyOut = true;
                Out out = look(stamp, now);
                if (out == null) {
                    continue;
                }
                if (stamp.seen != begun) {
                    stamp.seen = begun;
                    stamp.outFor = Math.min(out.nanos, step);
                } else {
                    stamp.outFor += step;
                }
                if (stamp.outFor >= limit.getAsLong()) {
                    stalled.accept(new Out(out.call, out.file, out.to, out.movedTo, stamp.outFor, out.thread));
                    return;
                }
            }
            if (anyOut) {
                looked.run();
            }
        }
    }
}
