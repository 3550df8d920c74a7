package de.zorvo.zorvovm;

/** The window's checks for the JVM tests. */
public final class WindowAccess {
    private WindowAccess() {}

    /** Whether an X server answers on the display (a $DISPLAY), as the host judges a refused window. */
    public static boolean displayServerRuns(String display) {
        return WindowCheck.displayServerRuns(display);
    }
}
