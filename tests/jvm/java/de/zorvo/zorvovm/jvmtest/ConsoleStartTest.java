package de.zorvo.zorvovm.jvmtest;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * A console script's first line runs as --set does, once the plant is set up: a two-store solar
 * plant's store priority, set on the first line after the start, is taken.
 */
public final class ConsoleStartTest {
    private ConsoleStartTest() {}

    record Run(int status, String output) {}

    static Run host(Path data, String input, String... options) throws IOException, InterruptedException {
        List<String> command = Check.hostCommand("--data", data.toString());
        command.addAll(List.of(options));
        Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
        child.getOutputStream().write(input.getBytes(StandardCharsets.UTF_8));
        child.getOutputStream().close();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        Check.that(child.waitFor(120, TimeUnit.SECONDS), "the host ended");
        System.out.print("---- host " + String.join(" ", options) + " ----\n" + output);
        return new Run(child.exitValue(), output);
    }

    public static void main(String[] args) throws Exception {
        Path data = TestFiles.freshDataDirectory();
        Run scheme = host(data, "", "--article", "1", "--set", "Solar_SystemId=1-2-1", "--set",
                "InbetriebnahmeAbgeschlossen=Ja");
        Check.equal(0, scheme.status(), "a two-store solar plant is set up");
        Run first = host(data, "set Solar_Sp2_Vorrang=2\nget Solar_Sp2_Vorrang\n", "--headless", "--ascii",
                "--article", "1");
        Check.that(!first.output().contains("Error:"), "the first line is not refused");
        Check.that(first.output().contains("Solar_Sp2_Vorrang = 2   [raw 2]"), "the second store's priority is 2");
        Check.equal(0, first.status(), "the script ends with 0");
        Check.finish();
    }
}
