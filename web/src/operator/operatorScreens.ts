// The screens only an operator meets (the first setup, the PIN pad, the
// printer choice), in a script of their own: a visitor's screens do not wait
// for them. See useOperatorScreens.
export { PinPad } from '../components/PinPad';
export { PrinterModal } from '../components/PrinterModal';
export { SetupScreen } from '../screens/SetupScreen';
