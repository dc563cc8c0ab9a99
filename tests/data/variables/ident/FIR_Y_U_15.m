% AT STEP 15: CALCULATES SISO FIR MODEL FOR CV Y FROM MV/DV U

% MATLAB SCRIPT STARTS .......

FIR_Y_U_uraw = [0 0 1 1 1 1 ]';
FIR_Y_U_yraw = [0 0 1 3 4 4 ]';
FIR_Y_U_yfilt = [0 0 0.5 1.75 2.875 3.4375 ]';
FIR_Y_U_u = [0 1 1 1 ]';
FIR_Y_U_y = [0 0.5 1.75 2.875 ]';
FIR_Y_U_ymod = [0 0.5 1.75 2.875 ]';
FIR_Y_U = [0.5 1.75 2.875 ]';
FIR_Y_U_u_wndw0 = [0 1 1 1 ]';
FIR_Y_U_y_wndw0 = [0 0.5 1.75 2.875 ]';
FIR_Y_U_ymod_wndw0 = [0 0.5 1.75 2.875 ]';
figure(1)
subplot(2,1,1)
plot(FIR_Y_U_uraw)
grid
xlabel('U raw data');
title('Data for Y and U');
subplot(2,1,2)
plot([FIR_Y_U_yraw FIR_Y_U_yfilt])
grid
xlabel('Y raw and filtered');
figure(2)
subplot(3,1,1)
plot(FIR_Y_U_u)
grid
xlabel('U');
title('Modeling Y from steps in U');
subplot(3,1,2)
plot([FIR_Y_U_y FIR_Y_U_ymod])
grid
xlabel('Y measured and model');
subplot(3,1,3)
plot(FIR_Y_U)
xlabel('Step response');

figure(3)
subplot(2,1,1)
plot(FIR_Y_U_u_wndw0)
grid
xlabel('U');
title('Data window #1: Modeling Y from steps in U');
subplot(2,1,2)
plot([FIR_Y_U_y_wndw0 FIR_Y_U_ymod_wndw0])
grid
xlabel('Y measured and model');

% MATLAB SCRIPT ENDS .......

