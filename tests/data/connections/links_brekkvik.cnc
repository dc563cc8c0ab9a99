
Connecting Cvr:  TI1
 MeasTag: 	 TI1.Value	 Datatype=Float
 CvHighTag: 	 TI1.CvHigh	 Datatype=Float
 CvLowTag: 	 TI1.CvLow	 Datatype=Float
 CvSetpointTag: 	 TI1.CvSetpoint	 Datatype=Float
 NotValidTag: 	 TI1.NotValid	 Datatype=Float

Connecting Cvr:  TI2
 MeasTag: 	 X.MEAS	 Datatype=Float
 CvHighTag: 	 X.HIGH	 Datatype=Float
 CvLowTag: 	 TI2.CvLow	 Datatype=Float
 CvSetpointTag: 	 TI2.CvSetpoint	 Datatype=Float
 NotValidTag: 	 X.NV	 Datatype=Float

Connecting Tvr:  TV1
 MeasTag 	 TV1.Value	 Datatype=Float
 NotValidTag 	 TV1.NotValid	 Datatype=Float

Connecting Tvr:  TV2
 MeasTag 	 U7.Value	 Datatype=Float
 NotValidTag 	 U7.NV	 Datatype=Float

Connecting TimeTvr:  TT1
 MeasTag 	 TT1.Value	 Datatype=Float
 NotValidTag 	 TT1.NotValid	 Datatype=Float

Connecting Svr:  SV1
 MeasTag 	 SV1	 Datatype=Float
  NOTE: NotValidTag is not used at this site
 ModelTag 	 A.B.PV	 Datatype=Float

Connecting Svr:  SV2
 MeasTag 	 SV2	 Datatype=Float
 NotValidTag 	 SV2.NV	 Datatype=Float
 ModelTag 	 AB	 Datatype=Float
 ModelValidTag 	 AB.OK	 Datatype=Float
