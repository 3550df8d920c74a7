package de.zorvo.zorvovm.jvmtest;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.TimeUnit;

/**
 * A further request and the line that the stop waits (StopLineChild): the line comes no sooner than
 * a second after the stop began; a request made before it is told once and the save goes on; one
 * made while the line is on its way out ends the host as soon as the line is out, status 1, with
 * the line of what is lost; a SIGHUP after the line (a closed terminal, which the line does not
 * name) is told once and cuts nothing.
 */
public final class StopLineTest {
    private StopLineTest() {}

    private static final String TOLD = "The host saves the settings, then ends.";

    public static void main(String[] args) throws IOException, InterruptedException {
        for (String moment : new String[] {"before", "during", "hangup"}) {
            Process child = new ProcessBuilder(Check.javaCommand("-cp", System.getProperty("java.class.path"),
                    StopLineChild.class.getName(), moment)).redirectErrorStream(true).start();
            child.getOutputStream().close();
            String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            boolean ended = child.waitFor(120, TimeUnit.SECONDS);
            int status = ended ? child.exitValue() : -1;
            String shown = "\n" + output;
            if (moment.equals("before")) {
                Check.that(ended && status == 0 && output.equals(TOLD + "\n" + StopLineChild.LINE + "\n"
                        + StopLineChild.WENT_ON + "\n"), "a request before the line is told once and cuts nothing "
                        + "(status " + status + ")" + shown);
            } else if (moment.equals("hangup")) {
                Check.that(ended && status == 0 && output.equals(StopLineChild.LINE + "\n" + TOLD + "\n"
                        + StopLineChild.WENT_ON + "\n"), "a SIGHUP after the line is told once and cuts nothing "
                        + "(status " + status + ")" + shown);
            } else {
                Check.that(ended && status == 1 && output.equals(StopLineChild.LINE + "\n"
                        + "Error: stopped again while the settings were being saved\n"), "a request while the line "
                        + "goes out ends the host once it is out, status 1 (status " + status + ")" + shown);
            }
        }
        Check.finish();
    }
}
