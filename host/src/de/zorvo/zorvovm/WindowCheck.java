package de.zorvo.zorvovm;

import java.awt.GraphicsEnvironment;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Locale;

/** Why no window can open on this machine: no display, no windowing library, or no permission. */
final class WindowCheck {
    private WindowCheck() {}

    /** The reason known before trying, or null when a window may open. */
    static String whyNot() {
        String display = System.getenv("DISPLAY");
        if (display == null || display.isEmpty()) {
            return System.getenv("WAYLAND_DISPLAY") != null
                    ? "display: only Wayland is available and $DISPLAY is not set (start Xwayland)"
                    : "display: no display to show it on ($DISPLAY is not set)";
        }
        if (Boolean.getBoolean("java.awt.headless")) {
            return "display: this Java runtime was started headless (java.awt.headless=true)";
        }
        if (GraphicsEnvironment.isHeadless()) {
            return "library: this Java runtime has no windowing support";
        }
        return null;
    }

    /** The reason for a failure to open the window. */
    static String explain(Throwable failure) {
        // The window is built on the event thread: its own failure comes wrapped.
        Throwable e = failure instanceof java.lang.reflect.InvocationTargetException && failure.getCause() != null
                ? failure.getCause() : failure;
        String message = String.valueOf(e.getMessage());
        String lower = message.toLowerCase(Locale.ROOT);
        if (e instanceof UnsatisfiedLinkError || e instanceof NoClassDefFoundError || lower.contains("libawt")
                || lower.contains("headless")) {
            return "library: the Java runtime lacks its windowing library (" + message
                    + "); scripts/ensure-deps.sh installs the full runtime (openjdk-17-jre)";
        }
        if (lower.contains("can't connect") || lower.contains("cannot connect") || lower.contains("x11")) {
            String display = System.getenv("DISPLAY");
            return displayServerRuns(display)
                    ? "permission: the display " + display + " refused the connection (check xhost or $XAUTHORITY)"
                    : "display: nothing answers on the display " + display;
        }
        // Its words, never the name of its class.
        return e.getMessage() == null ? "the window failed to open" : "the window failed to open (" + message + ")";
    }

    /** Whether a local X server's socket exists for the display (":0" is /tmp/.X11-unix/X0). */
    private static boolean displayServerRuns(String display) {
        if (display == null || !display.startsWith(":")) {
            return true;  // a remote display: assume it runs, the refusal is the likelier cause
        }
        String number = display.substring(1).split("\\.")[0];
        Path socket = Paths.get("/tmp/.X11-unix", "X" + number);
        return Files.exists(socket);
    }
}
