% AT STEP 15: CALCULATES SISO ARX MODEL FOR CV Y FROM MV/DV U

% MATLAB SCRIPT STARTS .......

ARX_Y_U_uraw = [0 0 1 1 1 1 ]';
ARX_Y_U_yraw = [0 0 1 3 4 4 ]';
ARX_Y_U_yfilt = [0 0 0.5 1.75 2.875 3.4375 ]';
ARX_Y_U_u = [0 1 1 1 ]';
ARX_Y_U_y = [0 0.5 1.75 2.875 ]';
ARX_Y_U_ymod = [0 0.67094 1.60043 2.91774 ]';
ARX_Y_U_ymodopen = [0 0.67094 1.01788 1.19728 ]';
ARX_Y_U = [0.67094 1.01788 1.19728 ]';
ARX_Y_U_u_wndw0 = [0 1 1 1 ]';
ARX_Y_U_y_wndw0 = [0 0.5 1.75 2.875 ]';
ARX_Y_U_ymod_wndw0 = [0 0.67094 1.60043 2.91774 ]';
ARX_Y_U_ymodopen_wndw0 = [0 0.67094 1.01788 1.19728 ]';
figure(1)
subplot(2,1,1)
plot(ARX_Y_U_uraw)
grid
xlabel('U raw data');
title('Data for Y and U');
subplot(2,1,2)
plot([ARX_Y_U_yraw ARX_Y_U_yfilt])
grid
xlabel('Y raw and filtered');
figure(2)
subplot(4,1,1)
plot(ARX_Y_U_u)
grid
xlabel('U');
title('Modeling Y from steps in U');
subplot(4,1,2)
plot([ARX_Y_U_y ARX_Y_U_ymod])
grid
xlabel('Y measured and one-step model');
subplot(4,1,3)
plot([ARX_Y_U_y ARX_Y_U_ymodopen])
grid
xlabel('Y measured and open-loop model');
subplot(4,1,4)
plot(ARX_Y_U)
xlabel('Step response');

figure(3)
subplot(3,1,1)
plot(ARX_Y_U_u_wndw0)
grid
xlabel('U');
title('Data window #1: Modeling Y from steps in U');
subplot(3,1,2)
plot([ARX_Y_U_y_wndw0 ARX_Y_U_ymod_wndw0])
grid
xlabel('Y measured and model');
subplot(3,1,3)
plot([ARX_Y_U_y_wndw0 ARX_Y_U_ymodopen_wndw0])
grid
xlabel('Y measured and pure prediction model');

% MATLAB SCRIPT ENDS .......

