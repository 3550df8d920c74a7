package de.zorvo.zorvovm.jvmtest;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * The host's command line in four JVMs on one data directory: set a value and export the
 * settings; change the value; import the export; read the value after a restart.
 */
public final class SettingsRestartTest {
    private SettingsRestartTest() {}

    static String host(Path data, String... options) throws IOException, InterruptedException {
        List<String> command = Check.hostCommand("--data", data.toString());
        command.addAll(List.of(options));
        Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
        child.getOutputStream().close();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        boolean ended = child.waitFor(120, TimeUnit.SECONDS);
        System.out.println("---- host " + String.join(" ", options) + " ----");
        System.out.print(output);
        Check.that(ended && child.exitValue() == 0, "the host ended well");
        Check.that(!output.contains("WARNING in native method") && !output.contains("FATAL ERROR in native method"),
                "no JNI warnings in the host");
        return output;
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        Path data = TestFiles.freshDataDirectory();
        Path file = data.resolve("exported.set");
        String first = host(data, "--set", "Bedienercode=9843", "--export", file.toString());
        Check.that(first.contains("Bedienercode = 9843") && first.contains("The settings are saved."),
                "a value set by name and saved");
        String second = host(data, "--get", "Bedienercode", "--set", "71=9736");
        Check.that(second.contains("Bedienercode = 9843   [raw 9843]\nBedienercode = 9736   [raw 9736]\n"),
                "the value survived a restart");
        // An import in the line of a --set would load before it: the import comes in a line of its own.
        String imported = host(data, "--get", "Bedienercode", "--import", file.toString(), "--get", "Bedienercode");
        Check.that(imported.contains("Bedienercode = 9736   [raw 9736]\n") && imported.contains("Imported")
                && imported.endsWith("Stopped.\n")
                && imported.lastIndexOf("Bedienercode = 9843") > imported.indexOf("Imported"), "the import brought it back");
        String third = host(data, "--get", "Bedienercode", "--get", "Netzwerk_MacAdresse:0");
        Check.that(third.contains("Bedienercode = 9843"), "the imported value survived a restart");
        Check.that(third.contains("Netzwerk_MacAdresse:0 = 0"), "a word of a raw block by name");
        Check.finish();
    }
}
