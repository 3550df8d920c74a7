package de.zorvo.zorvovm;

/** The host's exit statuses; --help lists them. */
final class ExitStatus {
    /** Done. */
    static final int OK = 0;
    /** The controller or its storage failed: it did not start, the settings were not saved. */
    static final int FAILED = 1;
    /** The command line is wrong: unknown option or value name, a missing or malformed argument. */
    static final int USAGE = 2;
    /** A value or a file was refused: out of range, read-only, not a whole settings file. */
    static final int REFUSED = 3;
    /** A file could not be read or written. */
    static final int FILE = 4;
    /** A "wait until" of the console ran out of time. */
    static final int WAIT = 5;
    /** The window lost its display (its X server ended, its connection broke): what changed was saved. */
    static final int DISPLAY = 6;
    /**
     * The controller asked for a reset (a remote peer's reset or update): what changed was saved,
     * and run.sh starts the host again with the same options.
     */
    static final int RESTART = 75;
    /**
     * Stopped as the terminal closed (SIGHUP), by Ctrl-C (SIGINT) or by kill (SIGTERM), as the JVM
     * ends on those signals.
     */
    static final int HUNG_UP = 129;
    static final int INTERRUPTED = 130;
    static final int TERMINATED = 143;

    private ExitStatus() {}
}
