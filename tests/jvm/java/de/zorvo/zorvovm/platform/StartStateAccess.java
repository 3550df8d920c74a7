package de.zorvo.zorvovm.platform;

/** Lets the JVM tests run many command lines in one JVM, each with a start of its own. */
public final class StartStateAccess {
    private StartStateAccess() {}

    /** The next command line starts anew: nothing of the last one's start is left. */
    public static void startAnew() {
        StartState.startAnew();
        HeldChanges.startAnew();
    }
}
