package de.zorvo.zorvovm;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/** The host's console value commands for the JVM tests, one at a time, with what they print. */
public final class ValueCommandsAccess {
    private final ValueCommands commands;
    private final ByteArrayOutputStream printed = new ByteArrayOutputStream();

    public ValueCommandsAccess(Controller controller, ValueNames names) {
        PrintStream out = new PrintStream(printed, true, StandardCharsets.UTF_8);
        commands = new ValueCommands(controller, names, out, out, false);
    }

    /** What a --get prints of the value. */
    public String get(String name) {
        printed.reset();
        commands.runOne(ValueCommand.Kind.GET, name);
        return printed.toString(StandardCharsets.UTF_8).trim();
    }

    /** A --set of one value without the save: null when done, else the refusal. */
    public String set(String argument) {
        try {
            commands.runOne(ValueCommand.Kind.SET, argument);
            return null;
        } catch (UserError e) {
            return e.getMessage();
        }
    }
}
