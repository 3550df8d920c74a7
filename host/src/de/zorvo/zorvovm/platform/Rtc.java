package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * The real-time clock: the PC's clock plus an offset, in seconds since 2001-01-01 00:00 UTC, plus
 * what the controller's time ran ahead of the PC's in this run (a faster speed, time advanced).
 * Setting the clock changes the offset, which is kept in the data directory so that the set time
 * goes on in the PC's time after a restart; the time run ahead is not kept.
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

    public synchronized int getTime() {
        long seconds = baseSeconds + Math.floorDiv(controllerNanos() - baseNanos + baseFraction, 1_000_000_000L);
        // The PC's clock and the controller's ticks are read apart: never a second back.
        seconds = Math.max(seconds, lastRead);
        lastRead = seconds;
        return (int) Math.max(Integer.MIN_VALUE, Math.min(Integer.MAX_VALUE, seconds));
    }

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
            sets++;
        }
        if (file != null) {
            save(file, newOffset);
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
        try {
            if (kept.file == null) {
                Files.deleteIfExists(file);
            } else {
                write(file, kept.file);
            }
        } catch (IOException e) {
            throw new UncheckedIOException("cannot put the clock's offset back in " + file, e);
        }
    }

    /** How often the controller set the clock in this run. */
    public synchronized long getSetCount() {
        return sets;
    }

    private long controllerNanos() {
        PlatformHost current = host();
        return current != null ? current.getControllerNanos() : System.nanoTime();
    }

    private static long systemSeconds() {
        return Math.floorDiv(System.currentTimeMillis(), 1000L) - EPOCH_2001;
    }

    private static void save(Path file, long offset) {
        try {
            write(file, Long.toString(offset) + "\n");
        } catch (IOException e) {
            throw new UncheckedIOException("cannot keep the clock's offset in " + file, e);
        }
    }

    /** Replaces the file's text at once: a reader finds the old text or the new one. */
    private static void write(Path file, String text) throws IOException {
        Files.createDirectories(file.getParent());
        Path temporary = file.resolveSibling(file.getFileName() + ".tmp");
        Files.writeString(temporary, text, StandardCharsets.US_ASCII);
        try {
            Files.move(temporary, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (AtomicMoveNotSupportedException e) {
            Files.move(temporary, file, StandardCopyOption.REPLACE_EXISTING);
        }
    }
}
