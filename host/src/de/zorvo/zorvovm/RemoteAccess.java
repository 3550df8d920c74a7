package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.HostSettings;

import java.io.PrintStream;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * {@code --rpc} and {@code --rpc-allow LIST}: the controller's remote procedure server on serial
 * port 4, its own beside the device bus. A peer always reads values, walks the menu and reads
 * events; what it may change beyond that is the host's choice, and each of those methods also
 * needs the user level that the peer's own operator code opened (1 for values, 3 for the rest).
 */
final class RemoteAccess {
    /** The method groups by name and their bits, as the controller numbers them. */
    static final Map<String, Integer> GROUPS = new LinkedHashMap<>();

    static {
        GROUPS.put("values", 0x01);
        GROUPS.put("storage", 0x02);
        GROUPS.put("uart", 0x04);
        GROUPS.put("reset", 0x08);
        GROUPS.put("update", 0x10);
    }

    /** What a peer may do when the host says nothing: set values and send on serial ports. */
    static final int DEFAULT = 0x01 | 0x04;
    static final int ALL = 0x1F;

    /** The server's own serial port, beside the device bus's 0 and 1. */
    static final int PORT = 4;

    private RemoteAccess() {}

    /** The port of {@code --rpc [N]}: 4, its own; the bus's ports are refused. */
    static int port(String text) {
        if (text == null) {
            return PORT;
        }
        int port;
        try {
            port = Integer.parseInt(text.trim());
        } catch (NumberFormatException e) {
            throw new UserError(ExitStatus.USAGE, "needs the server's serial port, " + PORT + " (or nothing)");
        }
        if (port >= 0 && port < HostSettings.BUS_PORTS) {
            throw new UserError(ExitStatus.USAGE, "serial port " + port + " carries the device bus, which would take"
                    + " none of the server's frames; the server has a port of its own: --rpc " + PORT);
        }
        if (port != PORT) {
            throw new UserError(ExitStatus.USAGE, "the remote procedure server's serial port is " + PORT);
        }
        return port;
    }

    /** The set of {@code --rpc-allow}: names separated by commas, "all" or "none". */
    static int parse(String text) {
        int allowed = 0;
        for (String part : text.split(",", -1)) {
            String name = part.trim().toLowerCase(java.util.Locale.ROOT);
            if (name.equals("all")) {
                allowed |= ALL;
            } else if (name.equals("none")) {
                continue;
            } else if (GROUPS.containsKey(name)) {
                allowed |= GROUPS.get(name);
            } else {
                throw new UserError(ExitStatus.USAGE, "no method group " + (name.isEmpty() ? "\"\"" : name)
                        + "; the groups are " + String.join(", ", GROUPS.keySet()) + ", all and none");
            }
        }
        return allowed;
    }

    /** The names of a set, for the line the host prints. */
    static String describe(int allowed) {
        List<String> names = new ArrayList<>();
        for (Map.Entry<String, Integer> group : GROUPS.entrySet()) {
            if ((allowed & group.getValue()) != 0) {
                names.add(group.getKey());
            }
        }
        return names.isEmpty() ? "nothing beyond reading" : String.join(", ", names);
    }

    /** Opens the server on the started controller; a refusal ends the host as a user's mistake. */
    static void open(Controller controller, int port, int allowed, PrintStream out) {
        int status = controller.nativeOpenRemoteServer(port, allowed);
        if (status < 0) {
            throw new UserError(ExitStatus.FAILED, "--rpc " + port + ": the controller refused to open its remote"
                    + " procedure server there (status " + status + ")");
        }
        de.zorvo.zorvovm.platform.Uart uart = controller.getComponent(de.zorvo.zorvovm.platform.Uart.class);
        if (uart != null) {
            uart.listen(port);
        }
        out.println("Remote procedure server: serial port " + port + "; a peer may also change: " + describe(allowed));
    }
}
