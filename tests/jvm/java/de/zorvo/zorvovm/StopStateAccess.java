package de.zorvo.zorvovm;

/** The stop's state for the JVM tests: requests and the line that the stop waits, as the host makes them. */
public final class StopStateAccess {
    private StopStateAccess() {}

    /**
     * A first request begins the stop; a further one that ends the host says "Error: stopped
     * again", with " while the settings were being saved" where the save may be under way.
     */
    public static void install() {
        StopState.install(status -> {
            StopState.firstEnd(status);
            StopState.begins();
        }, saving -> "Error: stopped again" + (saving ? " while the settings were being saved" : ""));
    }

    public static void request(int status) {
        StopState.request(status);
    }

    /** The run keeps what it does (it went through), and its stop said that it saves. */
    public static void saving() {
        de.zorvo.zorvovm.platform.StartState.startController(() -> 0);
        de.zorvo.zorvovm.platform.StartState.goThrough(() -> {});
        StopState.saveTold();
    }

    /** Tells the line once it is due: false while the stop is younger than a second. */
    public static boolean tellWait(String line) {
        return StopState.tellWait(line);
    }
}
