package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The real-time clock: the PC's clock plus an offset, in seconds since 2001-01-01 00:00 UTC, plus
 * what the controller's time ran ahead of the PC's in this run (a faster speed, time advanced).
 * Setting the clock changes the offset, which is kept in the data directory so that the set time
 * goes on in the PC's time after a restart; the time run ahead is not kept. A data directory that
 * does not take the offset (a full disk) leaves the clock set for the run and is told in one line;
 * the offset is kept once it takes it, or told lost when the host ends.
 */
public class Rtc extends PlatformComponent {
    /** 2001-01-01 00:00 UTC in seconds since 1970. */
    public static final long EPOCH_2001 = 978_307_200L;

    private long offset;
    private Path offsetFile;
    /**
     * The clock goes on from a base: its time in whole seconds, the nanoseconds past them, and
     * the host's controller time then. The last time read keeps it from going back.
     */
    private long baseSeconds;
    private long baseFraction;
    private long baseNanos;
    private long lastRead = Long.MIN_VALUE;
    private long sets;
    /** The offset when it could not be written: kept once the data directory takes it. */
    private final DataFile.Keeper keeper = new DataFile.Keeper("Clock: the time set");
    private volatile long nextRetry;
    /** How often a time set that could not be kept is tried again (10 s of the PC's clock). */
    private static final long RETRY_NANOS = 10_000_000_000L;

    public Rtc() {
        super();
    }

    @Override
    protected synchronized void attached(PlatformHost host) {
        offsetFile = host.getSettings().getClockFile();
        offset = 0;
        try {
            if (Files.isRegularFile(offsetFile)) {
                offset = Long.parseLong(Files.readString(offsetFile, StandardCharsets.US_ASCII).trim());
            }
        } catch (IOException | NumberFormatException e) {
            // An unreadable offset is the PC's own time.
            offset = 0;
        }
        long millis = System.currentTimeMillis();
        baseSeconds = Math.floorDiv(millis, 1000L) - EPOCH_2001 + offset;
        baseFraction = Math.floorMod(millis, 1000L) * 1_000_000L;
        baseNanos = host.getControllerNanos();
        lastRead = Long.MIN_VALUE;
    }

    public int getTime() {
        int time;
        synchronized (this) {
            long seconds = baseSeconds + Math.floorDiv(controllerNanos() - baseNanos + baseFraction, 1_000_000_000L);
            // The PC's clock and the controller's ticks are read apart: never a second back.
            seconds = Math.max(seconds, lastRead);
            lastRead = seconds;
            time = (int) Math.max(Integer.MIN_VALUE, Math.min(Integer.MAX_VALUE, seconds));
        }
        retryKeeping();
        return time;
    }

    /**
     * Sets the clock: at once for this run; the offset to the PC's clock goes to the data
     * directory, or, when it cannot be written there (a full disk), is told once and tried again
     * now and then until it is kept.
     */
    public void setTime(int time) {
        long newOffset = time - systemSeconds();
        Path file;
        synchronized (this) {
            offset = newOffset;
            baseSeconds = time;
            baseFraction = 0;
            baseNanos = controllerNanos();
            lastRead = Long.MIN_VALUE;
            file = offsetFile;
        }
        if (file != null) {
            keeper.keep(file, offsetText(newOffset));
            nextRetry = System.nanoTime() + RETRY_NANOS;
        }
        // Counted once the offset is written or refused: who waits for the set reads whether it
        // was kept, not the state before it.
        synchronized (this) {
            sets++;
        }
    }

    /** The clock as it stands, and its kept offset: what {@link #restore} puts back. */
    public static final class Kept {
        private final long offset;
        private final long baseSeconds;
        private final long baseFraction;
        private final long baseNanos;
        /** The offset file's text, or null when there was none. */
        private final String file;

        private Kept(long offset, long baseSeconds, long baseFraction, long baseNanos, String file) {
            this.offset = offset;
            this.baseSeconds = baseSeconds;
            this.baseFraction = baseFraction;
            this.baseNanos = baseNanos;
            this.file = file;
        }
    }

    /** Keeps the clock as it stands, so that a change of several settings can be taken back whole. */
    public synchronized Kept keep() {
        String text = null;
        try {
            if (offsetFile != null && Files.isRegularFile(offsetFile)) {
                text = Files.readString(offsetFile, StandardCharsets.US_ASCII);
            }
        } catch (IOException e) {
            // An unreadable file stays as it is: restore leaves it alone.
            text = null;
        }
        return new Kept(offset, baseSeconds, baseFraction, baseNanos, text);
    }

    /**
     * Puts the clock back as {@link #keep} found it: it goes on from there as if it had not been
     * set, and the data directory keeps the offset it kept then (no file when there was none).
     */
    public void restore(Kept kept) {
        Path file;
        synchronized (this) {
            offset = kept.offset;
            baseSeconds = kept.baseSeconds;
            baseFraction = kept.baseFraction;
            baseNanos = kept.baseNanos;
            lastRead = Long.MIN_VALUE;
            file = offsetFile;
        }
        if (file == null) {
            return;
        }
        if (kept.file != null) {
            keeper.keep(file, kept.file);
            return;
        }
        try {
            Files.deleteIfExists(file);
        } catch (IOException e) {
            System.out.println("Clock: the time set could not be taken back in " + file + " ("
                    + Storage.reason(e) + "); delete that file while the host is stopped.");
        }
    }

    /** How often the controller set the clock in this run. */
    public synchronized long getSetCount() {
        return sets;
    }

    /** Whether the last time set is kept in the data directory (so a restart goes on from it). */
    public boolean isKept() {
        return !keeper.isPending();
    }

    @Override
    public void close() {
        keepOffset(true);
    }

    private void retryKeeping() {
        if (!keeper.isPending() || System.nanoTime() - nextRetry < 0) {
            return;
        }
        nextRetry = System.nanoTime() + RETRY_NANOS;
        keepOffset(false);
    }

    /** Tries again to keep the offset; at the host's end (last) a failure is told as lost. */
    private void keepOffset(boolean last) {
        Path file;
        long kept;
        synchronized (this) {
            file = offsetFile;
            kept = offset;
        }
        if (file == null) {
            return;
        }
        if (last) {
            keeper.finish(file, offsetText(kept), "the next start goes on from the clock kept before (" + file
                    + ", or the PC's clock without it).");
        } else {
            keeper.keep(file, offsetText(kept));
        }
    }

    private static String offsetText(long offset) {
        return Long.toString(offset) + "\n";
    }

    private long controllerNanos() {
        PlatformHost current = host();
        return current != null ? current.getControllerNanos() : System.nanoTime();
    }

    private static long systemSeconds() {
        return Math.floorDiv(System.currentTimeMillis(), 1000L) - EPOCH_2001;
    }
}
