package de.zorvo.zorvovm;

import java.awt.GraphicsEnvironment;
import java.io.IOException;
import java.net.InetSocketAddress;
import java.net.StandardProtocolFamily;
import java.net.SocketAddress;
import java.net.UnixDomainSocketAddress;
import java.nio.ByteBuffer;
import java.nio.channels.SelectionKey;
import java.nio.channels.Selector;
import java.nio.channels.SocketChannel;
import java.nio.file.Paths;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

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

    /**
     * Whether an X server answers on the display: it takes a connection within a few seconds and
     * replies to its opening (with a refusal, as this one brings no credentials). A server that
     * ended may leave its socket; a host that drops the connection's packets would hold a connect
     * without a limit for minutes.
     */
    static boolean displayServerRuns(String display) {
        Matcher parts = display == null ? null : DISPLAY_NAME.matcher(display);
        if (parts == null || !parts.matches()) {
            return true;  // not a name Xlib takes either: the refusal is the likelier cause
        }
        String host = parts.group(1);
        int number = Integer.parseInt(parts.group(2));
        SocketAddress address = host.isEmpty() || host.equals("unix")
                ? UnixDomainSocketAddress.of(Paths.get("/tmp/.X11-unix", "X" + number))
                : new InetSocketAddress(host, 6000 + number);
        try (SocketChannel channel = address instanceof UnixDomainSocketAddress
                ? SocketChannel.open(StandardProtocolFamily.UNIX) : SocketChannel.open();
                Selector selector = Selector.open()) {
            channel.configureBlocking(false);
            SelectionKey key = channel.register(selector, SelectionKey.OP_CONNECT);
            if (!channel.connect(address)) {
                if (selector.select(CONNECT_MILLIS) == 0 || !channel.finishConnect()) {
                    return false;
                }
                selector.selectedKeys().clear();
            }
            // Byte order, protocol 11.0, no authorisation: twelve bytes, which a new connection takes at once.
            ByteBuffer opening = ByteBuffer.wrap(new byte[] {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            if (channel.write(opening) < opening.capacity()) {
                return false;
            }
            key.interestOps(SelectionKey.OP_READ);
            return selector.select(ANSWER_MILLIS) > 0 && channel.read(ByteBuffer.allocate(1)) > 0;
        } catch (IOException | RuntimeException e) {
            return false;
        }
    }

    /** [host]:display[.screen], as Xlib reads $DISPLAY. */
    private static final Pattern DISPLAY_NAME = Pattern.compile("([^:/]*):(\\d{1,5})(?:\\.\\d+)?");
    /** A server that runs takes a connection and replies at once. */
    private static final int CONNECT_MILLIS = 3000;
    private static final int ANSWER_MILLIS = 2000;
}
