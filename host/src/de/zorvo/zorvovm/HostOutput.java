package de.zorvo.zorvovm;

import java.io.BufferedOutputStream;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.Charset;
import java.util.ArrayDeque;

/**
 * The host's standard output and error, written by a thread of their own: a reader that lags or
 * stops reading (a driving program busy elsewhere, a terminal stopped with Ctrl-S) holds that
 * thread, never the host. The two streams share one queue, so that their lines keep their order.
 * Frames are left out while the reader lags (the console asks {@link #roomForFrame} first);
 * every other line is kept, and a writer waits for room only while the queue holds a lot and the
 * host is not stopping. The stop waits for the queue to go out while the reader takes it, and
 * gives up on a reader that keeps bytes waiting for seconds (or takes them too slowly): the host
 * ends whatever the reader does, and a slow save does not cost its last lines.
 */
final class HostOutput {
    /** Beyond this much not yet written the reader lags: frames are left out. */
    private static final long FRAME_BACKLOG = 32 * 1024;
    /** A write held this long by the reader is a reader that lags too. */
    private static final long STALL_NANOS = 200_000_000L;
    /** Beyond this much not yet written a writer waits for room (not while the host stops). */
    private static final long LIMIT = 1 << 20;
    /** The stop gives up on a reader that took nothing for this long... */
    private static final long STOP_STALL_NANOS = 2_000_000_000L;
    /** ...and the stop waits on one that takes it too slowly this long in all. */
    private static final long STOP_LIMIT_NANOS = 5_000_000_000L;

    /** A further signal's last line waits this long at most for what is queued before it. */
    private static final long AT_ONCE_NANOS = 500_000_000L;

    private static volatile HostOutput installed;

    /** Standard output's descriptor and charset: a last line goes there past its stream's lock. */
    private FileOutputStream outTarget;
    private Charset outCharset;

    private final ArrayDeque<Chunk> queue = new ArrayDeque<>();
    /** Bytes queued or being written. */
    private long backlog;
    /** When the write in progress began (System.nanoTime), or 0 while none is. */
    private long writeStarted;
    /**
     * When the reader last took bytes, or when the writer was given some after it had none, or
     * when the stop began, whichever is latest: a reader is judged by how long it keeps bytes
     * waiting.
     */
    private long progress = System.nanoTime();
    private boolean stopping;
    /** How long the stop waited on the reader so far. */
    private long stopWaited;
    /** Frames were left out since the queue was last empty. */
    private boolean framesLeftOut;
    private Runnable flowing = () -> {};

    private static final class Chunk {
        final FileOutputStream target;
        final byte[] bytes;

        Chunk(FileOutputStream target, byte[] bytes) {
            this.target = target;
            this.bytes = bytes;
        }
    }

    private HostOutput() {}

    /**
     * Standard output and error from now on through the host's own writer; once. A writer thread
     * the system refuses is a {@link UserError}.
     */
    static synchronized void install() {
        if (installed != null) {
            return;
        }
        HostOutput output = new HostOutput();
        Thread writer = new Thread(output::writeLoop, "zvm-output");
        writer.setDaemon(true);
        // Started first: a thread the system refuses leaves the JDK's own streams, which tell it.
        HostStop.start(writer);
        System.setOut(output.stream(FileDescriptor.out, "sun.stdout.encoding"));
        System.setErr(output.stream(FileDescriptor.err, "sun.stderr.encoding"));
        // Runs beside the host's own stop: writers no longer wait for room, and what is queued goes
        // out while the reader takes it.
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            output.stop();
            output.drain();
        }, "zvm-output-stop"));
        installed = output;
    }

    /**
     * The host's stop has begun (it may run before the JVM's own end): from now on no writer waits
     * for room.
     */
    static void stopBegins() {
        HostOutput output = installed;
        if (output != null) {
            output.stop();
        }
    }

    /**
     * Whether a frame may be printed now: false while the reader lags. Then {@code flowing} runs
     * once all that was queued went out (the console prints the frame then, and says what it left
     * out).
     */
    static boolean roomForFrame(Runnable flowing) {
        HostOutput output = installed;
        return output == null || output.room(flowing);
    }

    private synchronized boolean room(Runnable whenFlowing) {
        boolean lags = backlog > FRAME_BACKLOG || writeStarted != 0 && System.nanoTime() - writeStarted > STALL_NANOS;
        if (lags) {
            framesLeftOut = true;
            flowing = whenFlowing;
        }
        return !lags;
    }

    /**
     * Puts the line (null: none) at the end of the queue at once and waits a short while at most
     * for the queue to go out; the host is about to end. It passes the streams' own locks: a
     * writer that flushes holds them for seconds while the stop waits on a slow reader.
     */
    static void sayAtOnce(String line) {
        HostOutput output = installed;
        if (output == null) {
            if (line != null) {
                System.out.println(line);
            }
            System.out.flush();
            return;
        }
        output.stop();
        if (line != null && output.outTarget != null) {
            output.offer(new Chunk(output.outTarget, (line + System.lineSeparator()).getBytes(output.outCharset)));
        }
        output.awaitEmpty(AT_ONCE_NANOS);
    }

    private synchronized void awaitEmpty(long nanos) {
        long end = System.nanoTime() + nanos;
        try {
            for (long left = nanos; backlog > 0 && left > 0; left = end - System.nanoTime()) {
                wait(Math.max(1, left / 1_000_000L));
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private PrintStream stream(FileDescriptor descriptor, String encodingProperty) {
        // The charset the JDK gives its own streams.
        String encoding = System.getProperty(encodingProperty);
        Charset charset = Charset.defaultCharset();
        try {
            if (encoding != null) {
                charset = Charset.forName(encoding);
            }
        } catch (IllegalArgumentException e) {
            // The default, as the JDK does.
        }
        FileOutputStream target = new FileOutputStream(descriptor);
        if (descriptor == FileDescriptor.out) {
            outTarget = target;
            outCharset = charset;
        }
        OutputStream queued = new OutputStream() {
            @Override
            public void write(int b) {
                write(new byte[] {(byte) b}, 0, 1);
            }

            @Override
            public void write(byte[] bytes, int offset, int length) {
                if (length > 0) {
                    offer(new Chunk(target, java.util.Arrays.copyOfRange(bytes, offset, offset + length)));
                }
            }

            @Override
            public void flush() {
                if (isStopping()) {
                    drain();
                }
            }
        };
        return new PrintStream(new BufferedOutputStream(queued, 8192), true, charset);
    }

    private synchronized void offer(Chunk chunk) {
        while (!stopping && backlog > LIMIT) {
            try {
                wait();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                break;
            }
        }
        if (backlog == 0) {
            progress = System.nanoTime();
        }
        queue.add(chunk);
        backlog += chunk.bytes.length;
        notifyAll();
    }

    private synchronized boolean isStopping() {
        return stopping;
    }

    private synchronized void stop() {
        if (!stopping) {
            stopping = true;
            long now = System.nanoTime();
            if (progress - now < 0) {
                progress = now;
            }
            notifyAll();
        }
    }

    /** Waits while the stop's queue goes out and the reader takes it (see the class). */
    private synchronized void drain() {
        long began = System.nanoTime();
        long budget = STOP_LIMIT_NANOS - stopWaited;
        try {
            while (backlog > 0) {
                long now = System.nanoTime();
                long left = Math.min(progress + STOP_STALL_NANOS - now, began + budget - now);
                if (left <= 0) {
                    return;
                }
                wait(Math.max(1, left / 1_000_000L));
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } finally {
            stopWaited += System.nanoTime() - began;
        }
    }

    private void writeLoop() {
        for (;;) {
            Chunk chunk;
            synchronized (this) {
                while (queue.isEmpty()) {
                    try {
                        wait();
                    } catch (InterruptedException e) {
                        return;
                    }
                }
                chunk = queue.poll();
                writeStarted = System.nanoTime();
            }
            try {
                chunk.target.write(chunk.bytes);
            } catch (IOException e) {
                // The reader went away: the bytes are lost, as the JDK's own streams lose them.
            }
            Runnable toldFlowing = null;
            synchronized (this) {
                writeStarted = 0;
                backlog -= chunk.bytes.length;
                progress = System.nanoTime();
                if (backlog == 0 && framesLeftOut) {
                    framesLeftOut = false;
                    toldFlowing = flowing;
                }
                notifyAll();
            }
            if (toldFlowing != null) {
                toldFlowing.run();
            }
        }
    }
}
