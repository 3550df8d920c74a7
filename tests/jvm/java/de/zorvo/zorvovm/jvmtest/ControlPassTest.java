package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.ValueNames;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.Led;
import de.zorvo.zorvovm.platform.Output;

/**
 * The control pass in the Java host: a relay's manual mode set through the value natives drives
 * the host's output channel within the next seconds, an input becomes a sensor reading, and the
 * status LED shows the manual modes.
 */
public final class ControlPassTest {
    private ControlPassTest() {}

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        Controller controller = new Controller(HostSettings.defaults().withDataDirectory(TestFiles.freshDataDirectory()));
        Check.equal(0, controller.nativeRun(), "the controller starts");
        Output output = controller.getComponent(Output.class);
        Input input = controller.getComponent(Input.class);
        Led led = controller.getComponent(Led.class);
        input.setInputValue(0, 0x20, 1_000_000);
        ValueNames names = ValueNames.load();
        int relay1 = names.byName("Relais_Regler_R1_Handbetrieb").id;
        int relay7 = names.byName("Relais_Regler_R7_Handbetrieb").id;
        int sensor1 = names.byName("Sensor_Regler_S1_Wert_C").id;

        Check.that(Check.eventually(3000, () -> output.getOutputKind(0) == 0x100 && output.getOutputValue(0) == 0),
                "an automatic relay without request is off");
        controller.setValues(new int[] {relay1, relay7}, new int[] {4, 4});
        Check.that(Check.eventually(3000, () -> output.getOutputKind(0) == 0x100 && output.getOutputValue(0) == 100_000),
                "relay 1 in manual on drives channel 0 at 100 %: kind " + output.getOutputKind(0) + " value "
                        + output.getOutputValue(0));
        Check.that(Check.eventually(3000, () -> output.getOutputKind(6) == 2 && output.getOutputValue(6) == 1),
                "relay 7 switches channel 6 on");
        controller.setValues(new int[] {relay1}, new int[] {0});
        Check.that(Check.eventually(3000, () -> output.getOutputValue(0) == 0), "manual off stops it again");

        Check.that(Check.eventually(3000, () -> controller.getValues(new int[] {sensor1})[0] == 0),
                "a Pt1000 input of 1000 ohm reads 0.0 degC");
        input.setInputValue(0, 0x20, 3_000_000);
        Check.that(Check.eventually(3000, () -> controller.getValues(new int[] {sensor1})[0] == 8888),
                "an open input reads 8888");
        Check.that(Check.eventually(3000, () -> led.getLedState(0) == 0x4004), "the LED shows the manual modes");
        controller.setValues(new int[] {relay1, relay7}, new int[] {2, 2});
        Check.that(Check.eventually(3000, () -> led.getLedState(0) == 0xF000),
                "back in automatic, before commissioning, the LED shows the normal pattern");
        Check.finish();
    }
}
