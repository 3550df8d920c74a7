package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.FileReason;
import de.zorvo.zorvovm.platform.StandardFiles;

import java.io.BufferedOutputStream;
import java.io.ByteArrayOutputStream;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.Charset;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.Iterator;

/**
 * The host's standard output and error, written by a thread of their own: a reader that lags or
 * stops reading (a driving program busy elsewhere, a terminal stopped with Ctrl-S) holds that
 * thread, never the host. The two streams share one queue, so that their lines keep their order.
 * Frames are left out while the reader lags (the console asks {@link #roomForFrame} first);
 * every other line is kept, and a writer waits for room only while the queue holds a lot and the
 * host is not stopping. The stop waits for the queue to go out while the reader takes it, and
 * gives up on a reader that keeps bytes waiting for seconds (or takes them too slowly): the host
 * ends whatever the reader does, and a slow save does not cost its last lines. A write that fails
 * (a full disk, an I/O error) loses what the host printed: the host's end says so on the other
 * stream and fails ({@link #endStatus}). A reader that went away (a pipe closed, as by
 * {@code | head}) took what it wanted: that is no failure. A stream sent to a file on a disk has
 * no reader: its writes are the disk's calls, watched as every file call ({@link #watchFiles}),
 * and the stop waits for them as long as the watch lets it.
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
    /** ...and this long at most for a writer that has not begun to write it. */
    private static final long LATE_WRITER_NANOS = 5_000_000_000L;

    private static volatile HostOutput installed;
    /** The system's words for a write into a pipe that no program reads any more. */
    private static final String BROKEN_PIPE = "Broken pipe";
    /** ...and for a write to a terminal that hung up (its window closed, its connection dropped). */
    private static final String HUNG_UP = "Input/output error";
    /** Whether standard output (0) or error (1) is a terminal. */
    private final boolean[] terminals = new boolean[2];

    /** Standard error's descriptor and charset: a last line goes there past its stream's lock. */
    private FileOutputStream errTarget;
    private Charset errCharset;
    /** Standard output's, where a progress line goes past its stream. */
    private FileOutputStream outTarget;
    private Charset outCharset;
    /** The columns a progress line on standard output fills, 0 while none stands. Guarded by this. */
    private int progressColumns;
    /** Standard output's and error's descriptors and charsets, for a last line past a held write. */
    private final FileOutputStream[] targets = new FileOutputStream[2];
    private final Charset[] charsets = new Charset[2];
    /** The file on a disk that standard output (0) or error (1) is, whose writes are watched, or null. */
    private final Path[] files = new Path[2];
    /** The stream of the write in progress, or -1 while none is. */
    private int writing = -1;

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
    /** Why a write of standard output (0) or error (1) failed first, or null while none did. */
    private final String[] lost = new String[2];
    /** Standard output and error as the host writes them. */
    private final PrintStream[] streams = new PrintStream[2];
    /** The names of the two streams, as the host tells a failed write. */
    private static final String[] STREAMS = {"standard output", "standard error"};
    /** The status {@link #endStatus} gave, once it told what was lost. */
    private static Integer ended;

    private static final class Chunk {
        final FileOutputStream target;
        /** 0 for standard output, 1 for standard error. */
        final int stream;
        final byte[] bytes;

        Chunk(FileOutputStream target, int stream, byte[] bytes) {
            this.target = target;
            this.stream = stream;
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
        StartGate.start(writer);
        for (int stream = 0; stream < 2; stream++) {
            output.terminals[stream] = StandardFiles.terminal(stream + 1);
        }
        output.streams[0] = output.stream(FileDescriptor.out, "sun.stdout.encoding");
        output.streams[1] = output.stream(FileDescriptor.err, "sun.stderr.encoding");
        System.setOut(output.streams[0]);
        System.setErr(output.streams[1]);
        // Runs beside the host's own stop: writers no longer wait for room, and what is queued goes
        // out while the reader takes it.
        if (!StartGate.addShutdownHook(new Thread(() -> {
            output.stop();
            output.drain();
        }, "zvm-output-stop"))) {
            // Stopped before the host took the signals over: nothing of the start goes on.
            StartGate.awaitJvmEnd();
        }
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
     * The status the host ends with, once what it printed went out: a write of standard output or
     * error that failed is told in one line on the other stream (when that one takes it), and a
     * run that would end with {@link ExitStatus#OK} ends with {@link ExitStatus#FILE}; another
     * status (a failure told before, a signal, a restart) stays. Waits for the queue as the stop
     * does: a reader that takes nothing for seconds is not waited for. The first call decides.
     */
    static synchronized int endStatus(int status) {
        HostOutput output = installed;
        if (output == null) {
            return status;
        }
        if (ended == null) {
            output.stop();
            output.drain();
            String[] failed = output.lostStreams();
            int told = failed[0] != null ? 1 : failed[1] != null ? 0 : -1;
            if (told >= 0 && failed[told] == null) {
                int which = 1 - told;
                // Its own stream: the host's lines may have been turned to the other one.
                PrintStream to = output.streams[told];
                to.println("Error: " + STREAMS[which] + " could not be written (" + failed[which]
                        + "): what the host printed there is lost.");
                to.flush();
                output.drain();
            }
            ended = told >= 0 && status == ExitStatus.OK ? ExitStatus.FILE : status;
        }
        return ended;
    }

    /**
     * Standard output or error that is a file on a disk (null: not one) from now on: its writes
     * are stamped as the file's calls, so that a disk that does not answer ends the host at its
     * limit, and the stop waits for them as long as that.
     */
    static void watchFiles(Path out, Path err) {
        HostOutput output = installed;
        if (output != null) {
            synchronized (output) {
                output.files[0] = out;
                output.files[1] = err;
            }
        }
    }

    private synchronized String[] lostStreams() {
        return lost.clone();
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
     * Puts the line (null: none) at the end of the queue at once, for standard error, and waits a
     * short while at most for the queue to go out; the host is about to end. It passes the
     * streams' own locks: a writer that flushes holds them for seconds while the stop waits on a
     * slow reader. The line is shown as the ASCII streams show it where they are in use.
     */
    static void tellAtOnce(String line) {
        String shown = line != null && GivenText.asciiOutput() ? GivenText.ascii(line) : line;
        HostOutput output = installed;
        if (output == null) {
            System.out.flush();
            System.err.flush();
            if (shown != null) {
                // Straight to the descriptor: a writer being installed meanwhile may have taken
                // System.err already, and its queue would go out only after the JVM ended.
                writeAtOnce(shown);
            }
            return;
        }
        output.stop();
        int held = output.heldFile();
        if (shown != null && held >= 0) {
            // Behind a write the disk holds nothing goes out: the line goes to the other stream.
            output.around(1 - held, shown);
            return;
        }
        if (shown != null && output.errTarget != null) {
            output.offer(new Chunk(output.errTarget, 1, (shown + System.lineSeparator()).getBytes(output.errCharset)));
        }
        output.awaitEmpty(AT_ONCE_NANOS);
    }

    /** Writes a line to standard error's descriptor, in the JDK's encoding of that stream, before returning. */
    private static void writeAtOnce(String line) {
        Charset charset = Charset.defaultCharset();
        try {
            String encoding = System.getProperty("sun.stderr.encoding");
            if (encoding != null) {
                charset = Charset.forName(encoding);
            }
        } catch (IllegalArgumentException e) {
            // The default, as the JDK does.
        }
        try {
            new FileOutputStream(FileDescriptor.err).write((line + System.lineSeparator()).getBytes(charset));
        } catch (IOException e) {
            // Nowhere left to tell it.
        }
    }

    /** The stream whose write to a file on a disk has been in progress for a while (a disk that holds it), or -1. */
    private synchronized int heldFile() {
        return writingFile() && System.nanoTime() - writeStarted > STALL_NANOS ? writing : -1;
    }

    /** Whether a write to a file on a disk is in progress. */
    private synchronized boolean writingFile() {
        return writing >= 0 && files[writing] != null;
    }

    /**
     * Writes what waits for {@code stream} and then the line straight to it, past the writer
     * held in a write of the other stream; on a thread of its own, waited for a short while at
     * most (that stream may be on the same disk). A thread the system refuses leaves the line
     * unwritten: the status tells.
     */
    private void around(int stream, String line) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        FileOutputStream target;
        synchronized (this) {
            target = targets[stream];
            for (Iterator<Chunk> queued = queue.iterator(); queued.hasNext(); ) {
                Chunk chunk = queued.next();
                if (chunk.stream == stream) {
                    bytes.writeBytes(chunk.bytes);
                    backlog -= chunk.bytes.length;
                    queued.remove();
                }
            }
        }
        if (target == null) {
            return;
        }
        bytes.writeBytes((line + System.lineSeparator()).getBytes(charsets[stream]));
        Thread last = new Thread(() -> {
            try {
                target.write(bytes.toByteArray());
            } catch (IOException e) {
                // Nowhere else to tell it.
            }
        }, "zvm-output-last");
        last.setDaemon(true);
        try {
            last.start();
            last.join(AT_ONCE_NANOS / 1_000_000L);
        } catch (OutOfMemoryError e) {
            // Refused: the host ends without the line.
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /**
     * Waits for the queue to go out, {@code nanos} at most while a write is in progress (a reader
     * that lags holds it), and up to {@link #LATE_WRITER_NANOS} while none is (the writer has not
     * run yet on a busy machine: it is late, not held).
     */
    private synchronized void awaitEmpty(long nanos) {
        long begin = System.nanoTime();
        try {
            while (backlog > 0) {
                long waited = System.nanoTime() - begin;
                long left = (writeStarted != 0 ? nanos : LATE_WRITER_NANOS) - waited;
                if (left <= 0) {
                    return;
                }
                wait(Math.max(1, Math.min(left, STALL_NANOS) / 1_000_000L));
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private PrintStream stream(FileDescriptor descriptor, String encodingProperty) {
        int index = descriptor == FileDescriptor.out ? 0 : 1;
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
        targets[index] = target;
        charsets[index] = charset;
        if (descriptor == FileDescriptor.err) {
            errTarget = target;
            errCharset = charset;
        } else {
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
                    offer(new Chunk(target, index, java.util.Arrays.copyOfRange(bytes, offset, offset + length)));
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

    /**
     * Shows a line of progress on a terminal: it stands, without its end, until the next one
     * takes its place or anything else is printed, which blanks it first (whatever prints it, on
     * either stream: both go to the terminal). Its text is short and plain, so that it fits on one
     * row.
     */
    static void showProgress(String text) {
        HostOutput output = installed;
        if (output != null) {
            output.progressLine(text);
        }
    }

    private synchronized void progressLine(String text) {
        if (stopping || outTarget == null) {
            return;
        }
        // Blanks what is left of a longer line before.
        String line = "\r" + text + " ".repeat(Math.max(0, progressColumns - text.length()));
        progressColumns = Math.max(progressColumns, text.length());
        queue(new Chunk(outTarget, 0, line.getBytes(outCharset)));
    }

    private synchronized void offer(Chunk chunk) {
        if (progressColumns > 0) {
            // The row goes to what follows: the progress line is blanked and the cursor back at its start.
            String blank = "\r" + " ".repeat(progressColumns) + "\r";
            progressColumns = 0;
            queue(new Chunk(outTarget, 0, blank.getBytes(outCharset)));
        }
        queue(chunk);
    }

    private synchronized void queue(Chunk chunk) {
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
                if (writingFile()) {
                    // A write to a file on a disk: waited for as every file call, up to the watch's
                    // limit, and not counted against a reader.
                    wait(STALL_NANOS / 1_000_000L);
                    began += System.nanoTime() - now;
                    continue;
                }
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
            Path file;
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
                writing = chunk.stream;
                file = files[chunk.stream];
            }
            String failure = null;
            try {
                StandardFiles.write(file, chunk.target, chunk.bytes);
            } catch (IOException e) {
                // A reader that went away wants no more, as a terminal that is gone: nobody is left
                // to tell. Any other failure lost what was printed.
                failure = BROKEN_PIPE.equals(e.getMessage()) || terminals[chunk.stream] && HUNG_UP.equals(e.getMessage())
                        ? null : FileReason.of(e);
            }
            Runnable toldFlowing = null;
            synchronized (this) {
                if (failure != null && lost[chunk.stream] == null) {
                    lost[chunk.stream] = failure;
                }
                writeStarted = 0;
                writing = -1;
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
