package de.zorvo.zorvovm.platform;

import java.nio.file.Path;
import java.time.DayOfWeek;
import java.time.Instant;
import java.time.LocalDateTime;
import java.time.LocalTime;
import java.time.Month;
import java.time.ZoneId;
import java.time.ZoneOffset;
import java.time.zone.ZoneOffsetTransition;
import java.time.zone.ZoneOffsetTransitionRule;
import java.time.zone.ZoneRules;
import java.util.List;
import java.util.TimeZone;
import java.util.function.LongSupplier;
import java.util.function.ToIntFunction;

/**
 * The real-time clock, in seconds since 2001-01-01 00:00 of the controller's clock, plus what the
 * controller's time ran ahead of the PC's in this run (a faster speed, time advanced).
 *
 * <p>The controller takes its clock for UTC and shows it in its own zone (one hour ahead, and
 * another in EU summer time while {@code AutoSommerWinterzeit} is set), as a device that a person
 * set to the local time does. Until the clock is set, it starts where the controller shows the PC's
 * local time in the PC's zone and goes on from there at the PC's pace, as a device set to the PC's
 * time at the start would: the controller's own changes of summer time show once, and the clock
 * never runs back, whatever the PC's zone (a PC whose zone changes at other moments, or not at all,
 * shows another time than the controller meanwhile; the next start takes the PC's time anew).
 * Following the PC's wall time at every read instead would run the clock back an hour wherever
 * the two zones change apart. Setting the clock makes it the PC's clock plus an offset, which
 * is kept in the data directory so that the set time goes on in the PC's time after a restart; the
 * time run ahead is not kept. A data directory that does not take the offset (a full disk) leaves
 * the clock set for the run and is told in one line; the offset is kept once it takes it, or told
 * lost when the host ends. A read-only data directory is not written: a time set holds for the
 * run only.
 */
public class Rtc extends PlatformComponent {
    /** 2001-01-01 00:00 UTC in seconds since 1970. */
    public static final long EPOCH_2001 = 978_307_200L;

    /** The controller's zone: one hour ahead of its clock, two in EU summer time (when it follows it). */
    private static final ZoneRules DEVICE_SUMMER_TIME = deviceRules(true);
    private static final ZoneRules DEVICE_STANDARD_TIME = deviceRules(false);

    /** The PC's zone (TZ), read at the start: its offset from UTC at an instant, in seconds. */
    private final ToIntFunction<Instant> pcOffset;
    /** The PC's clock: milliseconds since 1970 (UTC). */
    private final LongSupplier pcMillis;
    /** No time was set (no offset kept): the clock follows the PC's local time. */
    private boolean followsPc;
    /**
     * While it follows the PC: what the controller's clock adds to the PC's (UTC) to show the PC's
     * local time, taken at the first read (the controller's summer-time setting is loaded by
     * then) and kept for the run.
     */
    private long pcDifference;
    private boolean pcDifferenceTaken;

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
    private boolean pcPace;
    private long sets;
    /** The offset when it could not be written: kept once the data directory takes it. */
    private final DataFile.Keeper keeper = new DataFile.Keeper("Clock: the time set");
    /**
     * The offset's file is written on a thread of its own: the controller sets its clock on its own
     * thread, and a disk that holds the write must not hold the controller (and with it the save
     * of the settings). Guarded by itself: the offset and its file to write next (null: none), the
     * time sets that count once it is written, and whether a writer runs.
     */
    private final Object writes = new Object();
    private Path toWrite;
    private String offsetToWrite;
    private long setsToCount;
    private boolean writing;
    private volatile long nextRetry;
    /** How often a time set that could not be kept is tried again (10 s of the PC's clock). */
    private static final long RETRY_NANOS = 10_000_000_000L;

    public Rtc() {
        // The zone as the JVM's own clock takes it (TZ, else the system's), without the rules of
        // java.time: their provider reads the zone database a second time, a share of every start.
        this(offsetsOf(TimeZone.getDefault()), System::currentTimeMillis);
    }

    /** The clock of a PC in {@code pcZone} whose clock reads {@code pcMillis} (ms since 1970, UTC). */
    public Rtc(ZoneId pcZone, LongSupplier pcMillis) {
        this(instant -> pcZone.getRules().getOffset(instant).getTotalSeconds(), pcMillis);
    }

    private Rtc(ToIntFunction<Instant> pcOffset, LongSupplier pcMillis) {
        super();
        this.pcOffset = pcOffset;
        this.pcMillis = pcMillis;
    }

    private static ToIntFunction<Instant> offsetsOf(TimeZone zone) {
        return instant -> zone.getOffset(instant.toEpochMilli()) / 1000;
    }

    @Override
    protected synchronized void attached(PlatformHost host) {
        offsetFile = host.getSettings().getClockFile();
        offset = 0;
        followsPc = true;
        DataFile.Small kept = readOffset(offsetFile);
        if (kept.problem != null) {
            System.out.println("Clock: " + offsetFile + " " + kept.problem + "; the clock follows the PC's time.");
        } else if (kept.text != null) {
            try {
                offset = Long.parseLong(kept.text.trim());
                followsPc = false;
            } catch (NumberFormatException e) {
                System.out.println("Clock: " + offsetFile + " holds no time set (a whole number of seconds); the clock"
                        + " follows the PC's time.");
            }
        }
        long millis = pcMillis.getAsLong();
        baseSeconds = Math.floorDiv(millis, 1000L) - EPOCH_2001 + offset;
        baseFraction = Math.floorMod(millis, 1000L) * 1_000_000L;
        pcPace = false;
        baseNanos = host.getControllerNanos();
        lastRead = Long.MIN_VALUE;
        pcDifferenceTaken = false;
    }

    public int getTime() {
        boolean take;
        synchronized (this) {
            take = followsPc && !pcDifferenceTaken;
        }
        if (take) {
            // Read outside the lock: the setting comes from the controller.
            PlatformHost current = host();
            boolean summerTime = current == null || current.isSummerTimeFollowed();
            synchronized (this) {
                if (followsPc && !pcDifferenceTaken) {
                    long now = ownSeconds();
                    pcDifference = followingPc(now, pcOffset, summerTime) - now;
                    pcDifferenceTaken = true;
                }
            }
        }
        long seconds;
        synchronized (this) {
            // The PC's clock and the controller's ticks are read apart: never a second back.
            seconds = Math.max(ownSeconds(), lastRead);
            lastRead = seconds;
            if (followsPc) {
                seconds += pcDifference;
            }
        }
        retryKeeping();
        return (int) Math.max(Integer.MIN_VALUE, Math.min(Integer.MAX_VALUE, seconds));
    }

    /** The PC's clock (UTC) plus the offset and the time run ahead, in seconds since 2001. Guarded by this. */
    private long ownSeconds() {
        return baseSeconds + Math.floorDiv(controllerNanos() - baseNanos + baseFraction, 1_000_000_000L);
    }

    /**
     * The controller's clock (seconds since 2001) at which it shows the local time that a PC in
     * {@code zone} shows at {@code utc} (seconds since 2001): that wall time taken back through the
     * controller's zone, with summer time when the controller follows it. Of a wall time the
     * controller's zone shows twice (the hour its summer time ends), the one with the offset the
     * controller's zone has at {@code utc} (so a PC in the controller's own zone gives UTC
     * throughout), else the first; one it skips is taken as the time an hour later, as the
     * controller would show it.
     */
    public static long followingPc(long utc, ZoneId zone, boolean summerTime) {
        return followingPc(utc, instant -> zone.getRules().getOffset(instant).getTotalSeconds(), summerTime);
    }

    /** {@link #followingPc(long, ZoneId, boolean)} of a PC whose offset from UTC is {@code pcOffset}'s (seconds). */
    private static long followingPc(long utc, ToIntFunction<Instant> pcOffset, boolean summerTime) {
        Instant instant = Instant.ofEpochSecond(utc + EPOCH_2001);
        LocalDateTime wall = LocalDateTime.ofEpochSecond(instant.getEpochSecond(), 0,
                ZoneOffset.ofTotalSeconds(pcOffset.applyAsInt(instant)));
        ZoneRules device = summerTime ? DEVICE_SUMMER_TIME : DEVICE_STANDARD_TIME;
        List<ZoneOffset> offsets = device.getValidOffsets(wall);
        long epoch;
        if (offsets.size() > 1 && offsets.contains(device.getOffset(instant))) {
            epoch = wall.toEpochSecond(device.getOffset(instant));
        } else if (!offsets.isEmpty()) {
            epoch = wall.toEpochSecond(offsets.get(0));
        } else {
            ZoneOffsetTransition gap = device.getTransition(wall);
            epoch = wall.toEpochSecond(gap.getOffsetBefore());
        }
        return epoch - EPOCH_2001;
    }

    /** UTC + 1 h, and with summer time + 2 h from 01:00 UTC of March's last Sunday to October's. */
    private static ZoneRules deviceRules(boolean summerTime) {
        ZoneOffset standard = ZoneOffset.ofHours(1);
        if (!summerTime) {
            return ZoneRules.of(standard);
        }
        ZoneOffset summer = ZoneOffset.ofHours(2);
        LocalTime one = LocalTime.of(1, 0);
        List<ZoneOffsetTransitionRule> rules = List.of(
                ZoneOffsetTransitionRule.of(Month.MARCH, -1, DayOfWeek.SUNDAY, one, false,
                        ZoneOffsetTransitionRule.TimeDefinition.UTC, standard, standard, summer),
                ZoneOffsetTransitionRule.of(Month.OCTOBER, -1, DayOfWeek.SUNDAY, one, false,
                        ZoneOffsetTransitionRule.TimeDefinition.UTC, standard, summer, standard));
        // The yearly rules apply after the last fixed change: the end of summer time in 2000, before
        // the controller's clock begins.
        ZoneOffsetTransition last = ZoneOffsetTransition.of(LocalDateTime.of(2000, 10, 29, 3, 0), summer, standard);
        return ZoneRules.of(standard, summer, List.of(), List.of(last), rules);
    }

    /**
     * A time set from now on is kept in the data directory only once the run goes through: a run
     * that ends before leaves the offset's file as it was.
     */
    public void holdKeeping() {
        keeper.hold();
        // Not under the keeper's lock, which the run's step takes to give the file.
        switch (HeldChanges.holdFile(keeper)) {
            case GIVEN:
                keeper.give();
                break;
            case DROPPED:
                keeper.drop();
                break;
            default:
                break;
        }
    }

    /** Whether the clock still follows the PC's local time (no time was set in this data directory). */
    public synchronized boolean followsPc() {
        return followsPc;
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
            followsPc = false;
            file = offsetFile;
        }
        if (file != null) {
            // Counted once the offset is written or refused: who waits for the set reads whether it
            // was kept, not the state before it.
            writeSoon(file, offsetText(newOffset), 1);
        } else {
            synchronized (this) {
                sets++;
            }
        }
    }

    /**
     * Writes the offset to its file on the writer thread (started when none runs; where the system
     * refuses a thread, here); {@code counted} time sets count once it is written.
     */
    private void writeSoon(Path file, String offset, long counted) {
        synchronized (writes) {
            toWrite = file;
            offsetToWrite = offset;
            setsToCount += counted;
            if (writing) {
                return;
            }
            writing = true;
        }
        Thread writer = new Thread(this::writeAll, "zvm-clock-offset");
        writer.setDaemon(true);
        try {
            writer.start();
        } catch (OutOfMemoryError e) {
            writeAll();
        }
    }

    /** Writes what is to be written until nothing is left; the latest offset alone counts. */
    private void writeAll() {
        for (;;) {
            Path file;
            String offset;
            long counted;
            synchronized (writes) {
                if (offsetToWrite == null) {
                    writing = false;
                    writes.notifyAll();
                    return;
                }
                file = toWrite;
                offset = offsetToWrite;
                counted = setsToCount;
                offsetToWrite = null;
                setsToCount = 0;
            }
            try {
                keeper.keep(file, offset);
            } finally {
                nextRetry = System.nanoTime() + RETRY_NANOS;
                synchronized (this) {
                    sets += counted;
                }
            }
        }
    }

    /** Waits until the offset given last is written (or refused). */
    private void awaitWritten() {
        boolean interrupted = false;
        synchronized (writes) {
            while (writing) {
                try {
                    writes.wait();
                } catch (InterruptedException e) {
                    interrupted = true;
                }
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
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
        /**
         * The offset file was there but not one the host could read: the count of times set then
         * (it is left as it is unless a time set replaced it), else -1.
         */
        private final long unreadAtSets;
        private final boolean followsPc;
        private final long pcDifference;
        private final boolean pcDifferenceTaken;

        private Kept(Rtc rtc, String file, long unreadAtSets) {
            this.offset = rtc.offset;
            this.baseSeconds = rtc.baseSeconds;
            this.baseFraction = rtc.baseFraction;
            this.baseNanos = rtc.baseNanos;
            this.file = file;
            this.unreadAtSets = unreadAtSets;
            this.followsPc = rtc.followsPc;
            this.pcDifference = rtc.pcDifference;
            this.pcDifferenceTaken = rtc.pcDifferenceTaken;
        }
    }

    /** Keeps the clock as it stands, so that a change of several settings can be taken back whole. */
    public Kept keep() {
        // The file as the last time set left it.
        awaitWritten();
        synchronized (this) {
            DataFile.Small kept = offsetFile != null ? readOffset(offsetFile) : DataFile.Small.NONE;
            return new Kept(this, kept.text, kept.problem != null ? sets : -1);
        }
    }

    /** The offset file's size at the most: a whole number of seconds and a line's end, with room. */
    private static final int OFFSET_FILE_LIMIT = 64;

    /** The offset file up to its limit ({@link DataFile#readSmall}). */
    private static DataFile.Small readOffset(Path file) {
        return DataFile.readSmall(file, OFFSET_FILE_LIMIT, "a time set");
    }

    /**
     * Puts the clock back as {@link #keep} found it: it goes on from there as if it had not been
     * set, and the data directory keeps the offset it kept then (no file when there was none; one
     * the host could not read stays as it was, unless a time set replaced it).
     */
    public void restore(Kept kept) {
        Path file;
        boolean putBack;
        synchronized (this) {
            putBack = kept.unreadAtSets < 0 || sets != kept.unreadAtSets;
            offset = kept.offset;
            baseSeconds = kept.baseSeconds;
            baseFraction = kept.baseFraction;
            baseNanos = kept.baseNanos;
            lastRead = Long.MIN_VALUE;
            followsPc = kept.followsPc;
            pcDifference = kept.pcDifference;
            pcDifferenceTaken = kept.pcDifferenceTaken;
            file = offsetFile;
        }
        if (file != null && putBack) {
            // After the write of a time set that it takes back, never before it.
            awaitWritten();
            keeper.putBack(file, kept.file);
        }
    }

    /** How often the controller set the clock in this run. */
    public synchronized long getSetCount() {
        return sets;
    }

    /** Whether the last time set is kept in the data directory (so a restart goes on from it). */
    public boolean isKept() {
        return keeper.isKept();
    }

    /**
     * Why the last time set is not kept ("the data directory is read-only (...)", "the data
     * directory does not take FILE (...)"), or null when it is.
     */
    public String whyNotKept() {
        return keeper.whyNotKept();
    }

    /**
     * Whether a time set that the data directory does not take is told by the clock in a line of
     * its own (the default), or by the one who set it and waits for it.
     */
    public void setNotKeptTold(boolean told) {
        keeper.setTelling(told);
    }

    @Override
    public void close() {
        awaitWritten();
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
            // Tried again from a read of the clock, on the controller's thread: written on the writer's.
            writeSoon(file, offsetText(kept), 0);
        }
    }

    private static String offsetText(long offset) {
        return Long.toString(offset) + "\n";
    }

    /**
     * The time the clock goes by: the controller's, or the PC's while steps run ahead of it for
     * the controller's set-up (see {@link #setPcPace}). Guarded by this.
     */
    private long controllerNanos() {
        if (pcPace) {
            return System.nanoTime();
        }
        PlatformHost current = host();
        return current != null ? current.getControllerNanos() : System.nanoTime();
    }

    /**
     * While on, the clock goes at the PC's pace, not by the controller's steps: a one-shot command
     * runs its controller's first second as fast as it takes its ticks, and then reads the clock
     * at the PC's time, as it did when it waited for that second. Switched without a jump, so the
     * clock never runs back.
     */
    public synchronized void setPcPace(boolean on) {
        if (on == pcPace) {
            return;
        }
        long run = controllerNanos() - baseNanos + baseFraction;
        baseSeconds += Math.floorDiv(run, 1_000_000_000L);
        baseFraction = Math.floorMod(run, 1_000_000_000L);
        pcPace = on;
        baseNanos = controllerNanos();
    }

    private long systemSeconds() {
        return Math.floorDiv(pcMillis.getAsLong(), 1000L) - EPOCH_2001;
    }
}
