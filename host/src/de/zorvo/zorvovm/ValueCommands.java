package de.zorvo.zorvovm;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;

/**
 * The command-line access to the controller's values and settings: read and write values by name
 * or id, export the settings to a file and import them from one. Runs on a started controller;
 * settings that were written are saved before it returns.
 */
final class ValueCommands {
    /** How long a save may take: a storage that cannot be written fails within seconds. */
    private static final long SAVE_TIMEOUT_MILLIS = 30_000;

    enum Kind { GET, SET, EXPORT, IMPORT }

    /** One command of the command line, in the order given. */
    static final class Command {
        final Kind kind;
        final String argument;

        Command(Kind kind, String argument) {
            this.kind = kind;
            this.argument = argument;
        }
    }

    private final Controller controller;
    private final ValueNames names;
    private final PrintStream out;

    ValueCommands(Controller controller, ValueNames names, PrintStream out) {
        this.controller = controller;
        this.names = names;
        this.out = out;
    }

    /**
     * Checks the value names and numbers of the commands before the controller starts; the first
     * problem, or null.
     */
    static String check(ValueNames names, List<Command> commands) {
        for (Command command : commands) {
            try {
                if (command.kind == Kind.GET) {
                    names.parse(command.argument);
                } else if (command.kind == Kind.SET) {
                    parseSet(names, command.argument);
                }
            } catch (IllegalArgumentException e) {
                return e.getMessage();
            }
        }
        return null;
    }

    /** Runs the commands; 0, or 1 after the first that failed. */
    int run(List<Command> commands) throws InterruptedException {
        boolean unsaved = false;
        try {
            for (Command command : commands) {
                switch (command.kind) {
                    case GET:
                        get(names.parse(command.argument));
                        break;
                    case SET:
                        set(command.argument);
                        unsaved = true;
                        break;
                    case EXPORT:
                        export(Paths.get(command.argument));
                        break;
                    case IMPORT:
                        importFrom(Paths.get(command.argument));
                        unsaved = true;
                        break;
                }
            }
        } catch (IllegalArgumentException | IllegalStateException | IOException e) {
            out.println("Failed: " + e.getMessage());
            return 1;
        }
        if (unsaved) {
            // Every settings block is saved and read back, whichever the values were in.
            out.println("Saving the settings...");
            SaveMonitor.SaveResult result = new SaveMonitor(controller).awaitSaved(SAVE_TIMEOUT_MILLIS);
            if (!result.saved) {
                out.println("Failed: " + result.reason + ".");
                return 1;
            }
            out.println("The settings are saved.");
        }
        String unread = new SaveMonitor(controller).unreadStorage();
        if (unread != null) {
            out.println("Failed: " + unread + ".");
            return 1;
        }
        return 0;
    }

    private void get(ValueNames.Request request) {
        int[] values = controller.getValues(request.requestWords());
        ValueNames.Entry entry = request.entry;
        if (request.word >= 0) {
            out.println(entry.name + ":" + request.word + " = " + values[0]);
        } else if (entry.blockLength() == 0) {
            out.println(entry.name + " = " + values[0]);
        } else {
            byte[] bytes = new byte[entry.blockLength()];
            for (int i = 0; i < bytes.length; i++) {
                bytes[i] = (byte) (values[i / 4] >> (8 * (i % 4)));
            }
            StringBuilder line = new StringBuilder(entry.name).append(" =");
            for (byte b : bytes) {
                line.append(String.format(" %02x", b & 0xFF));
            }
            if (entry.isText()) {
                int end = 0;
                while (end < bytes.length && bytes[end] != 0) {
                    end++;
                }
                line.append("  \"").append(new String(bytes, 0, end, StandardCharsets.UTF_8)).append('"');
            }
            out.println(line);
        }
    }

    /** NAME=NUMBER; the number decimal or 0x hexadecimal, 32 bits. */
    private static Object[] parseSet(ValueNames names, String text) {
        int equals = text.indexOf('=');
        if (equals <= 0) {
            throw new IllegalArgumentException("--set needs VALUE=NUMBER: " + text);
        }
        ValueNames.Request request = names.parse(text.substring(0, equals));
        if (request.entry.blockLength() > 0 && request.word < 0) {
            throw new IllegalArgumentException(request.entry.name + " is written a 4-byte word at a time: "
                    + request.entry.name + ":WORD=NUMBER");
        }
        String number = text.substring(equals + 1).trim();
        long value;
        try {
            boolean negative = number.startsWith("-");
            String digits = negative ? number.substring(1) : number;
            value = digits.startsWith("0x") || digits.startsWith("0X")
                    ? Long.parseLong(digits.substring(2), 16) : Long.parseLong(digits);
            value = negative ? -value : value;
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("not a number: " + number);
        }
        if (value < Integer.MIN_VALUE || value > 0xFFFFFFFFL) {
            throw new IllegalArgumentException("more than 32 bits: " + number);
        }
        return new Object[] {request, (int) value};
    }

    private void set(String text) {
        Object[] parsed = parseSet(names, text);
        ValueNames.Request request = (ValueNames.Request) parsed[0];
        int value = (Integer) parsed[1];
        controller.setValues(request.requestWords(), new int[] {value});
        int[] back = controller.getValues(request.requestWords());
        String name = request.entry.name + (request.word >= 0 ? ":" + request.word : "");
        out.println(name + " = " + back[0] + (back[0] != value ? " (the value keeps its own width)" : ""));
    }

    private void export(Path file) throws IOException {
        byte[] buffers = controller.exportSettings();
        Path parent = file.toAbsolutePath().getParent();
        if (parent != null) {
            Files.createDirectories(parent);
        }
        Files.write(file, buffers);
        out.println("Exported " + buffers.length + " bytes (" + buffers.length / Controller.SETTINGS_BUFFER_SIZE
                + " settings buffers) to " + file);
    }

    private void importFrom(Path file) throws IOException {
        byte[] buffers = Files.readAllBytes(file);
        if (buffers.length == 0) {
            throw new IllegalArgumentException(file + " is empty");
        }
        controller.importSettings(buffers);
        out.println("Imported " + buffers.length + " bytes from " + file);
    }
}
