package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.platform.HostSettings;

/**
 * A host whose Buttons class lacks the mask of touched buttons that the library reads by name (the
 * variant Buttons class first on the class path): the start fails and says which field is missing,
 * rather than running on with every poll a call into the host.
 */
public final class ButtonsMaskTest {
    private ButtonsMaskTest() {}

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        Controller controller = new Controller(HostSettings.defaults().withDataDirectory(
                TestFiles.freshDataDirectory()));
        Check.equal(-1024, controller.nativeRun(), "a host without Buttons.touched does not start");
        Check.finish();
    }
}
