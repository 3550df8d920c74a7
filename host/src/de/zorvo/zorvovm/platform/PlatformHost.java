package de.zorvo.zorvovm.platform;

/** What the components need of the host object they are registered with. */
public interface PlatformHost {
    HostSettings getSettings();

    /** Runs an interrupt call (for example a received byte) through the host's interrupt gate. */
    void interrupt(Runnable call);

    /**
     * The controller's time in nanoseconds from an origin of the host's: the PC's time, unless it
     * runs faster or was advanced. The clock goes on by it.
     */
    default long getControllerNanos() {
        return System.nanoTime();
    }

    /**
     * The controller's time of the tick being served (or the last one served): it goes on by
     * exactly 20 ms per tick, even where ticks that fell behind are served in a burst.
     */
    default long getTickNanos() {
        return getControllerNanos();
    }

    /**
     * Whether the controller's local time follows EU summer time (its setting); the clock that
     * follows the PC's local time takes it into account.
     */
    default boolean isSummerTimeFollowed() {
        return true;
    }

    /**
     * How many idles the library's kernel has begun, or -1 where the host does not count them. An
     * idle that begins after an interrupt call comes after the work that call woke up.
     */
    default long getIdleCount() {
        return -1;
    }

    /**
     * The system refused a thread a component needs (a serial port's): the host tells it and
     * stops. It must not wait.
     */
    default void threadRefused() {}
}
