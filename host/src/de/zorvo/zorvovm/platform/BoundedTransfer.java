package de.zorvo.zorvovm.platform;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.FileSystemException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;

/**
 * A device or a pipe the user names, read or written on a thread of its own, so that whoever
 * asked waits a bounded time: a pipe opened to be written waits for a program that reads it, one
 * opened to be read for a program that writes into it, and either may stop taking or giving bytes.
 * When nothing moves for {@link #QUIET_SECONDS} seconds the transfer is given up and said so in
 * words; a pipe's open held up is met by an open of its own (one for reading and writing never
 * waits), so that its thread ends too.
 */
final class BoundedTransfer {
    /** How long a transfer may wait for the other end without any byte moving. */
    static final int QUIET_SECONDS = 10;
    /** How often the waiting caller looks whether bytes moved. */
    private static final long LOOK_MILLIS = 200;
    /** The bytes written at a time: what moved is counted as the other end takes it. */
    private static final int CHUNK = 4096;

    /** The channel's place once the transfer was given up: an open that returns late closes at once. */
    private static final Object GIVEN_UP = new Object();

    private BoundedTransfer() {}

    /** What is done with the opened channel; it counts the bytes moved. */
    private interface Work<T> {
        T run(FileChannel channel, AtomicLong moved) throws IOException;
    }

    /** Up to {@code most} bytes of the device or pipe (fewer when it ends before). */
    static byte[] read(Path file, int most) throws IOException {
        return transfer(file, false, null, (channel, moved) -> {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            ByteBuffer chunk = ByteBuffer.allocate(Math.max(1, Math.min(most, CHUNK)));
            while (bytes.size() < most) {
                chunk.clear().limit(Math.min(chunk.capacity(), most - bytes.size()));
                int read = channel.read(chunk);
                if (read < 0) {
                    break;
                }
                bytes.write(chunk.array(), 0, read);
                moved.addAndGet(read);
            }
            return bytes.toByteArray();
        });
    }

    /**
     * Writes the bytes into the device or pipe; {@code waits} (or null) runs as the wait on the
     * other end begins and again at each look while it lasts (it tells the wait once it is due).
     */
    static void write(Path file, byte[] content, Runnable waits) throws IOException {
        transfer(file, true, waits, (channel, moved) -> {
            for (int at = 0; at < content.length; ) {
                ByteBuffer bytes = ByteBuffer.wrap(content, at, Math.min(CHUNK, content.length - at));
                int written = channel.write(bytes);
                at += written;
                moved.addAndGet(written);
            }
            return null;
        });
    }

    private static <T> T transfer(Path file, boolean writing, Runnable waits, Work<T> work) throws IOException {
        // -1 until the open returned, then the bytes moved.
        AtomicLong moved = new AtomicLong(-1);
        AtomicReference<Object> channel = new AtomicReference<>();
        CompletableFuture<T> result = new CompletableFuture<>();
        Thread worker = new Thread(() -> {
            try (FileChannel opened = FileGate.openTransfer(file, writing ? StandardOpenOption.WRITE : StandardOpenOption.READ)) {
                if (!channel.compareAndSet(null, opened)) {
                    return;  // given up meanwhile: nothing is read or written
                }
                moved.set(0);
                result.complete(work.run(opened, moved));
            } catch (Throwable e) {
                result.completeExceptionally(e);
            }
        }, "zvm-user-file");
        worker.setDaemon(true);
        try {
            worker.start();
        } catch (OutOfMemoryError e) {
            throw new FileSystemException(file.toString(), null, "the system refused the host a thread to wait on it"
                    + " (this user has too many processes or too little memory)");
        }
        QuietTimer quiet = new QuietTimer(TimeUnit.SECONDS.toNanos(QUIET_SECONDS));
        boolean interrupted = false;
        try {
            for (;;) {
                if (waits != null && !result.isDone()) {
                    waits.run();
                }
                try {
                    return result.get(LOOK_MILLIS, TimeUnit.MILLISECONDS);
                } catch (ExecutionException e) {
                    throw rethrown(e.getCause());
                } catch (InterruptedException e) {
                    interrupted = true;
                    giveUp(file, channel);
                    throw new FileSystemException(file.toString(), null, "the host was stopped meanwhile");
                } catch (TimeoutException e) {
                    // The open returned, or bytes moved: the other end is there.
                    long now = moved.get();
                    if (quiet.moving(now) || result.isDone()) {
                        continue;
                    }
                    boolean opened = giveUp(file, channel);
                    throw new FileSystemException(file.toString(), null, quiet(file, writing, opened, now > 0));
                }
            }
        } finally {
            if (interrupted) {
                Thread.currentThread().interrupt();
            }
        }
    }

    /** Ends a transfer left waiting: whether its open had returned. */
    private static boolean giveUp(Path file, AtomicReference<Object> channel) {
        Object opened = channel.getAndSet(GIVEN_UP);
        if (opened instanceof FileChannel) {
            try {
                // Its thread's read or write ends with the channel.
                ((FileChannel) opened).close();
            } catch (IOException e) {
                // Closed either way.
            }
            return true;
        }
        // A device's open cannot be helped: its thread stays.
        UnheldOpen.meetPipe(file);
        return false;
    }

    /** Why the transfer was given up, in words. */
    private static String quiet(Path file, boolean writing, boolean opened, boolean begun) {
        boolean pipe = EntryKind.isPipe(file);
        String seconds = QUIET_SECONDS + " s";
        if (!opened) {
            return pipe ? "no program " + (writing ? "reads the pipe" : "writes into the pipe") + " (none opened it within "
                    + seconds + ")" : "the device did not open within " + seconds;
        }
        String other = pipe ? "the program at the other end of the pipe" : "the device";
        return writing ? other + " took " + (begun ? "nothing more" : "nothing") + " for " + seconds
                : other + " gave " + (begun ? "nothing more" : "nothing") + " for " + seconds + " without ending";
    }

    private static IOException rethrown(Throwable cause) {
        if (cause instanceof IOException) {
            return (IOException) cause;
        }
        if (cause instanceof RuntimeException) {
            throw (RuntimeException) cause;
        }
        if (cause instanceof Error) {
            throw (Error) cause;
        }
        return new IOException(cause);
    }
}
