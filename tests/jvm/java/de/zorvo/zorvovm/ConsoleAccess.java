package de.zorvo.zorvovm;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/** The headless console's commands for the JVM tests, one line at a time, with what they print. */
public final class ConsoleAccess {
    private final HeadlessConsole console;
    private final ByteArrayOutputStream printed = new ByteArrayOutputStream();

    public ConsoleAccess(Controller controller) {
        console = new HeadlessConsole(controller, new PrintStream(printed, true, StandardCharsets.UTF_8), true, true);
    }

    /** Runs one command line on the calling thread; what it printed. */
    public String run(String line) {
        printed.reset();
        console.run(line);
        return printed.toString(StandardCharsets.UTF_8).trim();
    }
}
