package de.zorvo.zorvovm.platform;

/**
 * How long something has not moved, the measure the host's waits give up on: a wait ends when
 * nothing moved (no byte through a pipe, no write to the storage) for a while, not after a time
 * fixed beforehand, so that a slow but working disk or pipe is waited for. Only the time the
 * process runs counts: a look that comes more than {@link #MOST_STEP_NANOS} after the one before
 * found the process stopped meanwhile (Ctrl-Z, SIGTSTP) or not run by a machine too busy, and
 * counts that much alone.
 */
public final class QuietTimer {
    /** The most one look counts, however long ago the one before was. */
    static final long MOST_STEP_NANOS = 1_000_000_000L;

    private final long limitNanos;
    private long seen;
    private boolean begun;
    private long last = System.nanoTime();
    private long quiet;

    /** A timer that gives up after {@code limitNanos} without a move. */
    public QuietTimer(long limitNanos) {
        this.limitNanos = limitNanos;
    }

    /**
     * Looks at the progress counter now: false once it did not move for the limit (counted in the
     * time the process ran), true while it did.
     */
    public boolean moving(long progress) {
        long now = System.nanoTime();
        long step = Math.min(MOST_STEP_NANOS, Math.max(0, now - last));
        last = now;
        if (!begun || progress != seen) {
            begun = true;
            seen = progress;
            quiet = 0;
            return true;
        }
        quiet += step;
        return quiet < limitNanos;
    }
}
