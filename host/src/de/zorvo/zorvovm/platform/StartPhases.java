package de.zorvo.zorvovm.platform;

import java.time.Instant;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * Where a run's time goes, for scripts/bench-host.sh: with the system property
 * {@value #PROPERTY} set (to the PC's time in nanoseconds since 1970 when the launcher was started),
 * the first time each point of the run is reached is kept, and the points are printed to standard
 * error as the host ends, as "phase NAME MILLISECONDS" since that time; the time spent in the
 * storage's reads is added up as a phase of its own. Without the property nothing is kept.
 *
 * <p>With the property {@value #PROBE_PROPERTY} (a path, for the tests) the run looks at the file
 * "PATH.MOMENT" at its named moments ({@link #probe}): a disk that holds that look (the held-calls
 * library) holds the run there, so that a test can make a signal come at that very moment.
 */
public final class StartPhases {
    private StartPhases() {}

    static final String PROPERTY = "zorvovm.phases";
    static final String PROBE_PROPERTY = "zorvovm.probe";
    private static final String PROBE = System.getProperty(PROBE_PROPERTY);

    /** The launcher's start, in nanoseconds of System.nanoTime (0: nothing is kept). */
    private static final long ORIGIN = origin();
    private static final Map<String, Long> POINTS = new LinkedHashMap<>();
    private static long storageNanos;
    /** The points were printed: the host's end prints them once, whichever way it ends. Guarded by PRINTED. */
    private static boolean printed;
    private static final Object PRINTED = new Object();

    private static long origin() {
        String given = System.getProperty(PROPERTY);
        if (given == null) {
            return 0;
        }
        Instant now = Instant.now();
        long sinceLaunch = (now.getEpochSecond() * 1_000_000_000L + now.getNano()) - Long.parseLong(given.trim());
        return System.nanoTime() - sinceLaunch;
    }

    /** Whether the run's points are kept. */
    public static boolean kept() {
        return ORIGIN != 0;
    }

    /** The run has reached the point NAME (only its first time counts). */
    public static void reached(String name) {
        if (ORIGIN != 0) {
            long now = System.nanoTime();
            synchronized (POINTS) {
                POINTS.putIfAbsent(name, now);
            }
        }
    }

    /** The run is at the named moment: with the probe property, it looks at the probe's file of it. */
    public static void probe(String moment) {
        if (PROBE != null) {
            FileGate.exists(java.nio.file.Paths.get(PROBE + "." + moment));
        }
    }

    /** A read of the storage took NANOS. */
    public static void storageRead(long nanos) {
        if (ORIGIN != 0) {
            synchronized (POINTS) {
                storageNanos += nanos;
            }
        }
    }

    /**
     * Prints the points reached (the host ends); once, and a second caller (two ends asked for at
     * once) returns only once they are out, since its exit would cut the first caller's write.
     */
    public static void print() {
        if (ORIGIN == 0) {
            return;
        }
        synchronized (PRINTED) {
            if (printed) {
                return;
            }
            printed = true;
            reached("exit");
            // Without a Formatter: its classes, loaded for this alone, would cost the end a share.
            StringBuilder lines = new StringBuilder();
            synchronized (POINTS) {
                for (Map.Entry<String, Long> point : POINTS.entrySet()) {
                    line(lines, point.getKey(), point.getValue() - ORIGIN);
                }
                line(lines, "storage-reads", storageNanos);
            }
            // Straight to the descriptor, before the host ends: the host's own writer of standard
            // error may be set up halfway when a stop comes early in the start.
            System.err.flush();
            try {
                new java.io.FileOutputStream(java.io.FileDescriptor.err).write(
                        lines.toString().getBytes(java.nio.charset.StandardCharsets.US_ASCII));
            } catch (java.io.IOException e) {
                // Nowhere left to tell them.
            }
        }
    }

    private static void line(StringBuilder lines, String name, long nanos) {
        long tenths = nanos / 100_000;
        lines.append("phase ").append(name).append(' ').append(tenths / 10).append('.').append(tenths % 10).append('\n');
    }
}
